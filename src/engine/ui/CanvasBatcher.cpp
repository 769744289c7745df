/*
 * Runs the UI's layout step: scales and fits root canvases, applies the layout controllers, then
 * batches each canvas that draws on its own. Batching walks the canvas's tree into a flat list of
 * draw entries and compares it with the previous step's list; only a difference leads to a rebuild
 * of the vertices, indices and commands. The order matters, since layout needs the fitted
 * rectangles and the entries need the final transforms. The walk also sets each visited graphic's
 * depth, its index in the entry list.
 */
#include "engine/ui/CanvasBatcher.h"

#include <limits>

#include "engine/GameObject.h"
#include "engine/assets/Material.h"
#include "engine/assets/Texture.h"
#include "engine/ui/CanvasRenderer.h"
#include "engine/ui/CanvasScaler.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/LayoutController.h"
#include "engine/ui/Masks.h"

namespace Engine::UI {

namespace {

struct StepCounts {
  int regenerated = 0;
  int rebuilt = 0;
};
StepCounts g_counts;

// Reused from frame to frame, so a steady UI allocates nothing.
std::vector<Canvas*>& CanvasList() {
  static std::vector<Canvas*> canvases;
  return canvases;
}
std::vector<LayoutController*>& ControllerList() {
  static std::vector<LayoutController*> controllers;
  return controllers;
}

template <class T>
T* EnabledOn(const GameObject& object) {
  for (Component* component : object.Components()) {
    if (auto* typed = dynamic_cast<T*>(component); typed != nullptr && typed->IsEnabled()) return typed;
  }
  return nullptr;
}

// Collects parents before their children and skips inactive branches whole, an order RunLayoutStep
// relies on.
void CollectControllers(Transform& node, std::vector<LayoutController*>& out) {
  const GameObject& object = *node.GetGameObject();
  if (!object.ActiveSelf()) return;
  for (Component* component : object.Components()) {
    if (auto* controller = dynamic_cast<LayoutController*>(component); controller && controller->IsEnabled())
      out.push_back(controller);
  }
  for (Transform* child : node.Children()) CollectControllers(*child, out);
}

// World-space bounds of a mesh, to cull against a clip rectangle.
Rect MeshBounds(const UIMesh& mesh, const glm::mat4& toWorld) {
  glm::vec2 lo(std::numeric_limits<float>::max());
  glm::vec2 hi(std::numeric_limits<float>::lowest());
  for (const UIVertex& v : mesh.vertices) {
    const glm::vec2 p(toWorld * glm::vec4(v.position, 1.0f));
    lo = glm::min(lo, p);
    hi = glm::max(hi, p);
  }
  return Rect::MinMax(lo, hi);
}

std::uint32_t Tint(std::uint32_t packed, const Color& tint) {
  const Color c = UnpackColor(packed);
  // Multiplies channel by channel, so an alpha of 0.5 under a tint alpha of 0.5 becomes 0.25.
  return PackColor({c.r * tint.r, c.g * tint.g, c.b * tint.b, c.a * tint.a});
}

Rect WorldRect(const RectTransform& rect, const glm::mat4& toWorld) {
  const Rect r = rect.rect();
  const glm::vec2 a(toWorld * glm::vec4(r.x, r.y, 0.0f, 1.0f));
  const glm::vec2 b(toWorld * glm::vec4(r.x + r.width, r.y + r.height, 0.0f, 1.0f));
  // Sorting the two corners keeps the rectangle valid when a negative scale mirrors it.
  return Rect::MinMax(glm::min(a, b), glm::max(a, b));
}

}  // namespace

struct CanvasBatcher::WalkState {
  bool clipped = false;
  Rect clip;
  int stencilLevel = 0;
};

int CanvasBatcher::LastRegeneratedCount() {
  return g_counts.regenerated;
}
int CanvasBatcher::LastRebuiltBatchCount() {
  return g_counts.rebuilt;
}

void CanvasBatcher::RunLayoutStep() {
  g_counts = {};
  std::vector<Canvas*>& canvases = CanvasList();
  Canvas::DrawingCanvasesInOrder(canvases);
  for (Canvas* canvas : canvases) {
    if (!canvas->isRootCanvas()) continue;
    // The scaler goes first because FitToScreen divides the screen by the scale factor.
    if (auto* scaler = EnabledOn<CanvasScaler>(*canvas->GetGameObject())) scaler->Apply();
    canvas->FitToScreen();
  }
  std::vector<LayoutController*>& controllers = ControllerList();
  controllers.clear();
  for (Canvas* canvas : canvases) {
    // Nested canvases are in the list too, but they lie inside a root's tree; starting from them
    // as well would apply their controllers twice.
    if (canvas->isRootCanvas()) CollectControllers(*canvas->GetTransform(), controllers);
  }
  // Going backwards through the parent-first list applies children before parents: panel, list,
  // row runs as row, list, panel.
  for (auto it = controllers.rbegin(); it != controllers.rend(); ++it) (*it)->ApplyLayout();
  for (Canvas* canvas : canvases) Batch(*canvas);
}

void CanvasBatcher::Batch(Canvas& canvas) {
  // Swapping keeps the last step's entries for the comparison below and reuses both buffers'
  // memory.
  std::swap(canvas.m_entries, canvas.m_previousEntries);
  canvas.m_entries.clear();
  Transform& root = *canvas.GetTransform();
  const glm::mat4 parentToWorld =
      root.GetParent() != nullptr ? root.GetParent()->LocalToWorldMatrix() : glm::mat4(1.0f);
  Walk(canvas, root, parentToWorld, WalkState{});
  if (canvas.m_entries != canvas.m_previousEntries) Rebuild(canvas);
}

// The state is passed by value, so a clip or stencil level added by one node reaches its
// descendants but not its siblings.
void CanvasBatcher::Walk(Canvas& canvas, Transform& node, const glm::mat4& parentToWorld, WalkState state) {
  GameObject& object = *node.GetGameObject();
  // Checking only the object's own flag is enough, since an inactive parent has already ended the
  // descent.
  if (!object.ActiveSelf() || object.IsDestroyPending()) return;
  if (&node != canvas.GetTransform()) {
    // A nested canvas that sorts itself is batched on its own.
    if (auto* nested = EnabledOn<Canvas>(object); nested != nullptr && nested->overrideSorting()) return;
  }
  const glm::mat4 toWorld = parentToWorld * node.LocalMatrix();
  auto* rect = dynamic_cast<RectTransform*>(&node);
  const Mask* mask = EnabledOn<Mask>(object);
  Graphic* graphic = EnabledOn<Graphic>(object);
  bool masks = false;
  if (graphic != nullptr) {
    if (graphic->UpdateMesh()) ++g_counts.regenerated;
    graphic->StepColorFade();
    const CanvasRenderer* renderer = graphic->FindCanvasRenderer();
    const bool culled = (renderer != nullptr && renderer->cull) ||
                        (state.clipped && !MeshBounds(graphic->mesh(), toWorld).Overlaps(state.clip));
    if (culled) {
      // Marks a graphic with no entry. Its children are still walked, as they may lie elsewhere.
      graphic->m_depth = -1;
    } else {
      // This is the index of the entry pushed next; the stencil restore below uses it to find that
      // entry again.
      graphic->m_depth = static_cast<int>(canvas.m_entries.size());
      masks = mask != nullptr;
      canvas.m_entries.push_back({Handle<Graphic>(graphic), Handle<Texture>(graphic->mainTexture()),
                                  Handle<Material>(graphic->material()), toWorld, graphic->MeshVersion(),
                                  state.clipped, state.clip, state.stencilLevel, masks, false,
                                  mask == nullptr || mask->showMaskGraphic,
                                  renderer != nullptr ? renderer->GetColor() : Color::White()});
    }
  }
  if (rect != nullptr && EnabledOn<RectMask2D>(object) != nullptr) {
    const Rect own = WorldRect(*rect, toWorld);
    // Nested clips can only shrink: 0 to 100 inside 50 to 150 leaves 50 to 100. This comes after
    // the node's own graphic was added, so a mask clips its children and not itself.
    state.clip = state.clipped ? state.clip.Intersect(own) : own;
    state.clipped = true;
  }
  // A stencil mask's contents show only inside its graphic's shape (a mask whose graphic is not drawn
  // hides them all).
  if (mask != nullptr && graphic != nullptr) ++state.stencilLevel;
  for (Transform* child : node.Children()) Walk(canvas, *child, toWorld, state);
  if (masks) {
    // Copying the mask's entry repeats its mesh, place and stencil level. With the mask at level
    // 0, its contents get level 1 and this entry is level 0 again.
    UIDrawEntry restore = canvas.m_entries[static_cast<std::size_t>(graphic->m_depth)];
    restore.writesStencil = false;
    restore.restoresStencil = true;
    restore.visible = false;
    canvas.m_entries.push_back(restore);
  }
}

void CanvasBatcher::Rebuild(Canvas& canvas) {
  ++g_counts.rebuilt;
  CanvasBatch& batch = canvas.m_batch;
  batch.vertices.clear();
  batch.indices.clear();
  batch.commands.clear();
  for (const UIDrawEntry& entry : canvas.m_entries) {
    const Graphic* graphic = entry.graphic.Get();
    const UIMesh& mesh = graphic->mesh();
    // An empty mesh keeps its entry and depth but yields no command, so it does not split its
    // neighbours.
    if (mesh.indices.empty()) continue;
    const auto base = static_cast<std::uint32_t>(batch.vertices.size());
    const auto firstIndex = static_cast<std::uint32_t>(batch.indices.size());
    const bool tinted = entry.tint != Color::White();
    for (UIVertex v : mesh.vertices) {
      v.position = glm::vec3(entry.toWorld * glm::vec4(v.position, 1.0f));
      if (tinted) v.color = Tint(v.color, entry.tint);
      batch.vertices.push_back(v);
    }
    // Mesh indices count from the mesh's own first vertex; with 4 vertices already in the buffer,
    // 0, 1, 2 become 4, 5, 6.
    for (std::uint32_t index : mesh.indices) batch.indices.push_back(base + index);
    UIDrawCommand* last = batch.commands.empty() ? nullptr : &batch.commands.back();
    // Only the previous command is tried, as joining an earlier one would change the draw order:
    // textures A, A, B, A make three commands. Entries that write or restore the stencil stay
    // alone, and since only those can be invisible, visibility needs no comparison.
    const bool joins = last != nullptr && last->texture.Id() == entry.texture.Id() &&
                       last->material.Id() == entry.material.Id() && last->clipped == entry.clipped &&
                       (!entry.clipped || last->clip == entry.clip) &&
                       last->stencilLevel == entry.stencilLevel && !last->writesStencil &&
                       !entry.writesStencil && !last->restoresStencil && !entry.restoresStencil;
    const auto indexCount = static_cast<std::uint32_t>(mesh.indices.size());
    const auto vertexCount = static_cast<std::uint32_t>(mesh.vertices.size());
    if (joins) {
      // Growing the counts is enough, because this mesh was appended directly behind the last
      // command's data.
      last->indexCount += indexCount;
      last->vertexCount += vertexCount;
    } else {
      batch.commands.push_back({entry.texture, entry.material, entry.clipped, entry.clip, entry.stencilLevel,
                                entry.writesStencil, entry.restoresStencil, entry.visible, firstIndex,
                                indexCount, base, vertexCount});
    }
  }
  ++batch.version;
}

}  // namespace Engine::UI

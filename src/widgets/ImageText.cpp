/*
 * Turns the parsed records of a text into mesh edits, and clicks into callbacks. A request to
 * rebuild parses the text first; the later mesh pass then finds each record's quads by vertex
 * index. The link boxes measured in that pass are kept in the records, where both the underline
 * step and the click test read them. Records from a new parse therefore get their boxes only at
 * the next mesh pass.
 */
#include "widgets/ImageText.h"

#include <cfenv>
#include <cmath>

#include "engine/Console.h"
#include "engine/ui/RectTransformUtility.h"

namespace HarlGame {

namespace UI = Engine::UI;

namespace {

// 8-bit channels rounded to the nearest integer, a half to the even one.
std::uint32_t PackColorHalfEven(const Engine::Color& c) {
  const auto byte = [](float v) {
    // The clamp must come first, or a channel above 1 would spill into its neighbour's bits when
    // packed. std::nearbyint follows the current rounding mode, half to even by default: 0.5 gives
    // 127.5 and so 128.
    return static_cast<std::uint32_t>(std::nearbyint(std::clamp(v, 0.0f, 1.0f) * 255.0f));
  };
  // Red sits in the lowest byte and alpha in the highest, so opaque red is 0xFF0000FF.
  return byte(c.r) | byte(c.g) << 8 | byte(c.b) << 16 | byte(c.a) << 24;
}

// Builds the list anew, two triangles per quad, because after quads are dropped the old indices
// would point at the wrong vertices or past the end.
void RebuildIndices(UI::UIMesh& mesh) {
  mesh.indices.clear();
  for (std::uint32_t q = 0; q + 3 < mesh.vertices.size(); q += 4) {
    mesh.indices.insert(mesh.indices.end(), {q, q + 1, q + 2, q + 2, q + 3, q});
  }
}

}  // namespace

void ImageText::SetVerticesDirty() {
  Text::SetVerticesDirty();
  ParseText(GetText());
}

void ImageText::ParseText(std::string_view mText) {
  m_markup.ParseText(mText);
}

void ImageText::AddListener(UnderlineAction call, std::any cd) {
  m_underlineAction = std::move(call);
  m_cdTarget = std::move(cd);
}

// The boxes must be measured before the underlines that are drawn from them. Underline quads are
// appended at the end, so they shift no record index, and the last step builds indices for them
// along with the rest.
void ImageText::OnPopulateMesh(UI::UIMesh& mesh) {
  Text::OnPopulateMesh(mesh);
  ImageHandler(mesh);
  UnderlineBoxesHandler(mesh);
  UnderlineHandler(mesh);
  removeRepeatVert(mesh);
}

void ImageText::removeRepeatVert(UI::UIMesh& mesh) const {
  // Whole quads whose four corners coincide; a quad of a glyph never does, and comparing whole quads keeps
  // two glyphs that touch (one's lower right corner on the next one's lower left) intact.
  auto& verts = mesh.vertices;
  // The write position never passes q, so quads move down in place without overwriting one that is
  // still to be read.
  std::size_t kept = 0;
  for (std::size_t q = 0; q + 3 < verts.size(); q += 4) {
    const glm::vec3& p = verts[q].position;
    if (verts[q + 1].position == p && verts[q + 2].position == p && verts[q + 3].position == p) continue;
    for (std::size_t k = 0; k < 4; ++k) verts[kept + k] = verts[q + k];
    kept += 4;
  }
  verts.resize(kept);
  RebuildIndices(mesh);
}

void ImageText::ImageHandler(UI::UIMesh& mesh) {
  // Subtracted from y below, so at font size 30 each corner's y drops by 3.
  const float lift = static_cast<float>(fontSize()) * 0.1f;
  auto& verts = mesh.vertices;
  for (const auto& image : m_markup.Images()) {
    const auto first = static_cast<std::size_t>(image->startIndex);
    // The bound on verts.size() covers a mesh with fewer quads than the text has glyphs; an image
    // beyond its end keeps the position it had.
    for (std::size_t i = first; i < first + 4 && i < verts.size(); ++i) {
      verts[i].position.y -= lift;
      verts[i].uv0 = glm::vec2(0.0f);
      // Read after the shift, so the stored corner matches the quad as it ends up in the mesh.
      if (i == first) image->position = verts[i].position;
    }
  }
}

void ImageText::UnderlineBoxesHandler(UI::UIMesh& mesh) {
  const auto& verts = mesh.vertices;
  for (const auto& link : m_markup.Links()) {
    link->boxes.clear();
    const auto first = static_cast<std::size_t>(link->startIndex);
    // A link with no vertices in the mesh is left without boxes, so it gets neither an underline
    // nor clicks.
    if (first >= verts.size()) continue;
    glm::vec2 lo(verts[first].position);
    glm::vec2 hi = lo;
    for (std::size_t i = first; i <= static_cast<std::size_t>(link->endIndex) && i < verts.size(); ++i) {
      const glm::vec2 p(verts[i].position);
      // The test is against the left edge of the current box, not the previous vertex. A link that
      // starts at x 100 and wraps to x 0 gets a second box, while a step back of 0.05 only widens
      // the current one.
      if (p.x < lo.x && lo.x - p.x > 0.1f) {
        link->boxes.push_back(Engine::Rect::MinMax(lo, hi));
        lo = hi = p;
      } else {
        lo = glm::min(lo, p);
        hi = glm::max(hi, p);
      }
    }
    // The loop stores a box only when the next one starts, so the last is still open here.
    link->boxes.push_back(Engine::Rect::MinMax(lo, hi));
  }
}

void ImageText::UnderlineHandler(UI::UIMesh& mesh) {
  if (m_markup.Links().empty()) return;
  const Engine::RectTransform* rect = rectTransform();
  const glm::vec2 extents = rect != nullptr ? rect->rect().size() : glm::vec2(0.0f);
  Engine::TextGenerator& generator = cachedTextGeneratorForLayout();
  generator.Populate("\u2014", GetGenerationSettings(extents));
  const auto& dash = generator.verts();
  if (dash.size() < 4) return;
  // The dash's quad: 0 lower left, 1 upper left, 2 upper right, 3 lower right.
  const float thickness = std::abs(dash[1].position.y - dash[0].position.y);
  // A dash 20 wide gives an overhang of 1 on each side.
  const float overhang = std::abs(dash[2].position.x - dash[1].position.x) * 0.05f;
  // Copies the whole vertices so that the underline keeps the dash's texture coordinates; the
  // loops below replace only position and colour.
  for (std::size_t k = 0; k < 4; ++k) m_TempVerts[k] = dash[k];
  for (const auto& link : m_markup.Links()) {
    if (link->isShowLine == 0) continue;
    const std::uint32_t color = PackColorHalfEven(link->GetUnderlineColor(this->color()));
    for (const Engine::Rect& box : link->boxes) {
      const float left = box.x - overhang;
      const float right = box.x + box.width + overhang;
      // The top edge lies on the bottom of the box, so the line hangs below the text.
      m_TempVerts[0].position = {left, box.y - thickness, 0.0f};
      m_TempVerts[1].position = {left, box.y, 0.0f};
      m_TempVerts[2].position = {right, box.y, 0.0f};
      m_TempVerts[3].position = {right, box.y - thickness, 0.0f};
      for (auto& v : m_TempVerts) v.color = color;
      mesh.AddQuad(m_TempVerts[0], m_TempVerts[1], m_TempVerts[2], m_TempVerts[3]);
    }
  }
}

void ImageText::logTagStr(std::string_view str) {
  std::string line = "打印带标签的字符串:";
  // Character by character; a character of several bytes stays whole.
  for (std::size_t at = 0; at < str.size();) {
    std::size_t next = at + 1;
    while (next < str.size() && (static_cast<unsigned char>(str[next]) & 0xC0) == 0x80) ++next;
    // Each character gets its own comma, the last one too: "ab" is logged as "a,b,".
    line.append(str.substr(at, next - at)).push_back(',');
    at = next;
  }
  Engine::Console::Error(line);
}

void ImageText::OnPointerClick(Engine::EventSystems::PointerEventData& eventData) {
  const Engine::RectTransform* rect = rectTransform();
  if (rect == nullptr) return;
  const Engine::GameObject* pressed = eventData.pointerPressRaycast.gameObject.Get();
  // Without a pressed object the text's own rect decides the camera.
  const Engine::Camera* camera =
      Engine::RectTransformUtility::EventCameraOf(pressed != nullptr ? pressed->GetTransform() : rect);
  // The boxes are in the local space of the mesh, so the screen position has to be converted
  // before the comparison.
  const auto local =
      Engine::RectTransformUtility::ScreenPointToLocalPointInRectangle(*rect, eventData.position, camera);
  if (!local) return;
  for (const auto& link : m_markup.Links()) {
    for (const Engine::Rect& box : link->boxes) {
      if (local->x >= box.x && local->x < box.x + box.width && local->y >= box.y &&
          local->y < box.y + box.height) {
        if (m_underlineAction) m_underlineAction(m_cdTarget, eventData, link->id);
        // Leaving at once matters: a callback that changes the text causes a parse, which empties
        // the list this loop walks.
        return;
      }
    }
  }
}

}  // namespace HarlGame

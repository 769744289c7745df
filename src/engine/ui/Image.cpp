/*
 * Builds the UI geometry for a sprite or a texture and decides whether a point hits an opaque
 * enough part of a sprite. The setters store a value and mark the vertices dirty when it really
 * changed. OnPopulateMesh later reads those fields, turns the sprite's pixel rectangle into a UV
 * range and passes both rectangles to a simple, sliced or filled builder, which appends to the
 * mesh. Raycast doesn't use the mesh: it maps the screen point through the rectangle to a texel of
 * the same sprite.
 */
#include "engine/ui/Image.h"

#include <algorithm>
#include <cmath>

#include <glm/gtc/constants.hpp>

#include "engine/ui/RectTransformUtility.h"

namespace Engine::UI {

namespace {

template <class T>
void Change(T& field, T value, Graphic& graphic) {
  // Leaving early on an equal value lets callers set the same value every frame without forcing a
  // mesh rebuild.
  if (field == value) return;
  field = value;
  graphic.SetVerticesDirty();
}

glm::vec2 Lerp(glm::vec2 a, glm::vec2 b, glm::vec2 t) {
  return a + (b - a) * t;
}

}  // namespace

void Image::SetSprite(Sprite* sprite) {
  if (m_sprite.Get() == sprite) return;
  m_sprite = AssetPtr<Sprite>(sprite);
  SetVerticesDirty();
}
void Image::SetType(Type type) {
  Change(m_type, type, *this);
}
void Image::SetPreserveAspect(bool value) {
  Change(m_preserveAspect, value, *this);
}
void Image::SetFillMethod(FillMethod method) {
  Change(m_fillMethod, method, *this);
}
void Image::SetFillAmount(float amount) {
  // The clamp comes before the comparison, so asking for 1.5 on an already full image changes
  // nothing.
  Change(m_fillAmount, std::clamp(amount, 0.0f, 1.0f), *this);
}
// FilledMesh only tells 0 from everything else, and only for the horizontal and vertical methods;
// the radial fan ignores the origin.
void Image::SetFillOrigin(int origin) {
  Change(m_fillOrigin, origin, *this);
}
void Image::SetFillClockwise(bool value) {
  Change(m_fillClockwise, value, *this);
}

Texture* Image::mainTexture() const {
  const Sprite* s = sprite();
  return s != nullptr ? s->texture() : nullptr;
}

void Image::SetNativeSize() {
  const Sprite* s = sprite();
  RectTransform* rect = rectTransform();
  // Without a sprite the rectangle keeps the size it has.
  if (s == nullptr || rect == nullptr) return;
  rect->SetSizeWithCurrentAnchors(RectTransform::Axis::Horizontal, s->rect().width);
  rect->SetSizeWithCurrentAnchors(RectTransform::Axis::Vertical, s->rect().height);
}

void Image::OnPopulateMesh(UIMesh& mesh) {
  const RectTransform* rect = rectTransform();
  if (rect == nullptr) return;
  const std::uint32_t color = PackColor(this->color());
  glm::vec2 uvMin(0.0f);
  glm::vec2 uvMax(1.0f);
  // Without a sprite and its texture the UVs stay at the full 0 to 1 range. Otherwise pixels are
  // divided by the texture size: a 32x32 sprite at (64, 0) in a 128x64 texture gets UVs (0.5, 0)
  // to (0.75, 0.5).
  if (const Sprite* s = sprite(); s != nullptr && s->texture() != nullptr) {
    const glm::vec2 size(static_cast<float>(s->texture()->width()),
                         static_cast<float>(s->texture()->height()));
    uvMin = s->rect().min() / size;
    uvMax = s->rect().max() / size;
  }
  const Rect r = rect->rect();
  switch (m_type) {
    case Type::Sliced:
      // A sprite without borders has nothing to slice, so it falls through to the single quad,
      // where preserveAspect applies.
      if (sprite() != nullptr && sprite()->border() != glm::vec4(0.0f)) {
        SlicedMesh(mesh, r, uvMin, uvMax, color);
        return;
      }
      break;
    case Type::Filled:
      FilledMesh(mesh, r, uvMin, uvMax, color);
      return;
    case Type::Simple:
    case Type::Tiled:
      break;
  }
  SimpleMesh(mesh, r, uvMin, uvMax, color);
}

void Image::SimpleMesh(UIMesh& mesh, const Rect& r, glm::vec2 uvMin, glm::vec2 uvMax,
                       std::uint32_t color) const {
  Rect area = r;
  // The height checks keep both aspect divisions from dividing by zero.
  if (m_preserveAspect && sprite() != nullptr && sprite()->rect().height > 0.0f && r.height > 0.0f) {
    const float spriteAspect = sprite()->rect().width / sprite()->rect().height;
    // The rectangle is too wide for the sprite, so the width shrinks and the pivot shares out the
    // spare room. A square sprite in a 200x100 rectangle becomes 100 wide and, with pivot 0.5,
    // moves right by 50; pivot 0 would keep it at the left edge.
    if (r.width / r.height > spriteAspect) {
      area.width = r.height * spriteAspect;
      area.x = r.x + (r.width - area.width) * rectTransform()->pivot().x;
    } else {
      area.height = r.width / spriteAspect;
      area.y = r.y + (r.height - area.height) * rectTransform()->pivot().y;
    }
  }
  mesh.AddRect(area.min(), area.max(), color, uvMin, uvMax);
}

void Image::SlicedMesh(UIMesh& mesh, const Rect& r, glm::vec2 uvMin, glm::vec2 uvMax,
                       std::uint32_t color) const {
  const Sprite& s = *sprite();
  const glm::vec4 border = s.border();  // left, bottom, right, top in texture pixels
  const glm::vec2 textureSize(static_cast<float>(s.texture()->width()),
                              static_cast<float>(s.texture()->height()));
  // A multiplier of 2 draws the borders at half their pixel size; zero or less counts as 1.
  const float scale = pixelsPerUnitMultiplier > 0.0f ? 1.0f / pixelsPerUnitMultiplier : 1.0f;
  // Borders that do not fit shrink in proportion.
  glm::vec2 low(border.x * scale, border.y * scale);
  glm::vec2 high(border.z * scale, border.w * scale);
  for (int axis = 0; axis < 2; ++axis) {
    const float total = low[axis] + high[axis];
    if (total > r.size()[axis] && total > 0.0f) {
      // Borders of 30 and 30 in a width of 40 get k = 2/3 and become 20 each, so the inner edges
      // meet instead of crossing.
      const float k = r.size()[axis] / total;
      low[axis] *= k;
      high[axis] *= k;
    }
  }
  const float xs[4] = {r.x, r.x + low.x, r.x + r.width - high.x, r.x + r.width};
  const float ys[4] = {r.y, r.y + low.y, r.y + r.height - high.y, r.y + r.height};
  // The UV cuts use the unscaled border: scaling changes how large a border is drawn, not which
  // texels it shows.
  const float us[4] = {uvMin.x, uvMin.x + border.x / textureSize.x, uvMax.x - border.z / textureSize.x,
                       uvMax.x};
  const float vs[4] = {uvMin.y, uvMin.y + border.y / textureSize.y, uvMax.y - border.w / textureSize.y,
                       uvMax.y};
  for (int y = 0; y < 3; ++y) {
    for (int x = 0; x < 3; ++x) {
      // Columns and rows without extent are skipped, such as the sides of a sprite with no left
      // border or a middle squeezed out by shrunken borders.
      if (xs[x + 1] <= xs[x] || ys[y + 1] <= ys[y]) continue;
      mesh.AddRect({xs[x], ys[y]}, {xs[x + 1], ys[y + 1]}, color, {us[x], vs[y]}, {us[x + 1], vs[y + 1]});
    }
  }
}

void Image::FilledMesh(UIMesh& mesh, const Rect& r, glm::vec2 uvMin, glm::vec2 uvMax,
                       std::uint32_t color) const {
  if (m_fillAmount <= 0.0f) return;
  if (m_fillMethod == FillMethod::Horizontal || m_fillMethod == FillMethod::Vertical) {
    const int axis = m_fillMethod == FillMethod::Horizontal ? 0 : 1;
    // lo and hi are fractions that cut the rectangle and the UVs alike, so the picture is
    // uncovered rather than squeezed. Horizontal at 0.25 from origin 1 gives lo.x = 0.75: the
    // right quarter of the sprite on the right quarter of the rectangle.
    glm::vec2 lo(0.0f);
    glm::vec2 hi(1.0f);
    if (m_fillOrigin == 0) {
      hi[axis] = m_fillAmount;
    } else {
      lo[axis] = 1.0f - m_fillAmount;
    }
    mesh.AddRect(Lerp(r.min(), r.max(), lo), Lerp(r.min(), r.max(), hi), color, Lerp(uvMin, uvMax, lo),
                 Lerp(uvMin, uvMax, hi));
    return;
  }
  // Radial: a fan of triangles from the centre, starting at the top, over fillAmount of a turn.
  const glm::vec2 centre = r.center();
  const glm::vec2 half = r.size() * 0.5f;
  const float turn = glm::two_pi<float>() * m_fillAmount;
  // A full turn takes 64 triangles and a quarter 16; the minimum of one keeps a tiny fill from
  // dividing by zero below.
  const int steps = std::max(1, static_cast<int>(std::ceil(m_fillAmount * 64.0f)));
  const auto point = [&](float angle) {
    // On the rectangle's edge in that direction (a square fill mapped onto the rectangle).
    const glm::vec2 d(std::sin(angle), std::cos(angle));
    // Sine and cosine are never both near zero, so the division holds. At 45 degrees k is about
    // 1.414, which gives the corner (1, 1).
    const float k = 1.0f / std::max(std::abs(d.x), std::abs(d.y));
    return glm::vec2(d.x * k, d.y * k);  // -1..1 on both axes
  };
  const auto vertex = [&](glm::vec2 unit) {
    const glm::vec2 t = unit * 0.5f + 0.5f;
    return UIVertex{
        {centre.x + unit.x * half.x, centre.y + unit.y * half.y, 0.0f}, color, Lerp(uvMin, uvMax, t)};
  };
  const float sign = m_fillClockwise ? 1.0f : -1.0f;
  // The mesh may already hold vertices, so the fan's indices count from its current size.
  const auto first = static_cast<std::uint32_t>(mesh.vertices.size());
  mesh.vertices.push_back(vertex(glm::vec2(0.0f)));
  // One more rim point than triangles, because each triangle spans two neighbouring points.
  for (int i = 0; i <= steps; ++i)
    mesh.vertices.push_back(vertex(point(sign * turn * float(i) / float(steps))));
  for (int i = 0; i < steps; ++i) {
    mesh.indices.insert(mesh.indices.end(), {first, first + 1 + i, first + 2 + i});
  }
}

bool Image::Raycast(glm::vec2 screenPoint) const {
  const Sprite* s = sprite();
  // With no threshold or nothing to sample, the whole rectangle takes the hit.
  if (alphaHitTestMinimumThreshold <= 0.0f || s == nullptr || s->texture() == nullptr) return true;
  const RectTransform* rect = rectTransform();
  const auto local = RectTransformUtility::ScreenPointToLocalPointInRectangle(
      *rect, screenPoint, RectTransformUtility::EventCameraOf(rect));
  if (!local) return false;
  const Rect r = rect->rect();
  const glm::vec2 t = (*local - r.min()) / r.size();
  const glm::vec2 texel = s->rect().min() + t * s->rect().size();
  const Color32 pixel = s->texture()->GetPixel(static_cast<int>(texel.x), static_cast<int>(texel.y));
  // With a threshold of 0.5 an alpha of 128 (about 0.502) is hit, while 127 (about 0.498) lets the
  // event through.
  return static_cast<float>(pixel.a) / 255.0f >= alphaHitTestMinimumThreshold;
}

void RawImage::SetTexture(Texture* texture) {
  if (m_texture.Get() == texture) return;
  m_texture = AssetPtr<Texture>(texture);
  SetVerticesDirty();
}

void RawImage::SetUVRect(const Rect& rect) {
  if (m_uvRect == rect) return;
  m_uvRect = rect;
  SetVerticesDirty();
}

void RawImage::OnPopulateMesh(UIMesh& mesh) {
  const RectTransform* rect = rectTransform();
  if (rect == nullptr) return;
  const Rect r = rect->rect();
  mesh.AddRect(r.min(), r.max(), PackColor(color()), m_uvRect.min(), m_uvRect.max());
}

}  // namespace Engine::UI

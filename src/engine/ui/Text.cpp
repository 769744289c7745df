/*
 * Holds the text and its layout settings, and turns them into a mesh of glyph quads textured from
 * the shared glyph atlas. A setter that really changes something marks the vertices dirty;
 * OnPopulateMesh then lays the text out and notes the atlas version it used. NeedsRegeneration
 * compares that version with the current one, since a mesh built for an older atlas may no longer
 * match it. Preferred sizes come from a second generator, which leaves the mesh's own layout
 * alone.
 */
#include "engine/ui/Text.h"

#include <unordered_map>

#include "engine/ui/GlyphAtlas.h"

namespace Engine::UI {

namespace {
// Setting an equal value returns early, so assigning the same text every frame does not cause a
// rebuild.
template <class T>
void Change(T& field, T value, Graphic& graphic) {
  if (field == value) return;
  field = std::move(value);
  graphic.SetVerticesDirty();
}
}  // namespace

void Text::SetText(std::string text) {
  Change(m_text, std::move(text), *this);
}
void Text::SetFont(std::shared_ptr<FontFace> font) {
  Change(m_settings.font, std::move(font), *this);
}
void Text::SetFontAsset(Font* font) {
  if (m_fontAsset.Get() == font) return;
  m_fontAsset = AssetPtr<Font>(font);
  if (font == nullptr) {
    SetFont(nullptr);
    return;
  }
  // One face per font asset, shared by every text that shows it.
  static std::unordered_map<std::uint64_t, std::weak_ptr<FontFace>> faces;
  // Slot in the upper 32 bits, generation in the lower: a slot reused under a new generation gets
  // its own entry. The slot is widened before the shift so its bits are not lost.
  const std::uint64_t key = std::uint64_t(font->Id().slot) << 32 | font->Id().generation;
  // The map holds weak references, so a face lives only as long as something else owns it; an
  // expired entry is loaded again.
  std::shared_ptr<FontFace> face = faces[key].lock();
  if (!face) {
    const auto bytes = font->data();
    // The face gets its own copy of the bytes and does not depend on the asset's storage.
    face = FontFace::FromBytes(std::make_shared<std::vector<std::uint8_t>>(bytes.begin(), bytes.end()), 0,
                               font->GetName());
    faces[key] = face;
  }
  SetFont(std::move(face));
}

void Text::SetFontSize(int size) {
  Change(m_settings.fontSize, size, *this);
}
void Text::SetFontStyle(FontStyle style) {
  Change(m_settings.fontStyle, style, *this);
}
void Text::SetLineSpacing(float spacing) {
  Change(m_settings.lineSpacing, spacing, *this);
}
void Text::SetSupportRichText(bool value) {
  Change(m_settings.richText, value, *this);
}
void Text::SetAlignment(TextAnchor anchor) {
  Change(m_settings.textAnchor, anchor, *this);
}
void Text::SetHorizontalOverflow(HorizontalWrapMode mode) {
  Change(m_settings.horizontalOverflow, mode, *this);
}
void Text::SetVerticalOverflow(VerticalWrapMode mode) {
  Change(m_settings.verticalOverflow, mode, *this);
}
void Text::SetResizeTextForBestFit(bool value) {
  Change(m_settings.resizeTextForBestFit, value, *this);
}
void Text::SetResizeTextMinSize(int size) {
  Change(m_settings.resizeTextMinSize, size, *this);
}
void Text::SetResizeTextMaxSize(int size) {
  Change(m_settings.resizeTextMaxSize, size, *this);
}

// Colour and pivot are read at each call, so they are not kept in m_settings; without a rectangle
// the stored pivot stays.
TextGenerationSettings Text::GetGenerationSettings(glm::vec2 extents) const {
  TextGenerationSettings settings = m_settings;
  settings.color = color();
  settings.generationExtents = extents;
  if (const RectTransform* rect = rectTransform()) settings.pivot = rect->pivot();
  return settings;
}

Texture* Text::mainTexture() const {
  return GlyphAtlas::Shared().texture();
}

bool Text::NeedsRegeneration() const {
  return m_atlasVersion != GlyphAtlas::Shared().Version();
}

void Text::OnPopulateMesh(UIMesh& mesh) {
  const RectTransform* rect = rectTransform();
  const glm::vec2 extents = rect != nullptr ? rect->rect().size() : glm::vec2(0.0f);
  m_generator.Populate(DisplayedText(), GetGenerationSettings(extents));
  // Read after Populate, so a version change during layout does not make this new mesh look
  // outdated.
  m_atlasVersion = GlyphAtlas::Shared().Version();
  const auto& verts = m_generator.verts();
  mesh.vertices.assign(verts.begin(), verts.end());
  mesh.indices.reserve(verts.size() / 4 * 6);
  // Each four vertices form two triangles: the second quad gives 4, 5, 6 and 6, 7, 4. Indices are
  // appended, so the mesh must arrive with none.
  for (std::uint32_t q = 0; q + 3 < verts.size(); q += 4) {
    mesh.indices.insert(mesh.indices.end(), {q, q + 1, q + 2, q + 2, q + 3, q});
  }
}

float Text::preferredWidth() const {
  return m_layoutGenerator.GetPreferredWidth(DisplayedText(), GetGenerationSettings(glm::vec2(0.0f)));
}

// Uses the rectangle's current width, so the width has to be settled before the height is asked
// for.
float Text::preferredHeight() const {
  const RectTransform* rect = rectTransform();
  const glm::vec2 extents(rect != nullptr ? rect->rect().width : 0.0f, 0.0f);
  return m_layoutGenerator.GetPreferredHeight(DisplayedText(), GetGenerationSettings(extents));
}

}  // namespace Engine::UI

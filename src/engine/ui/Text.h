#pragma once
// A text label: the string (UTF-8) shown with a font, laid out in its rectangle by the text generator, one
// quad per UTF-16 unit of the displayed text. Any change of text or settings marks the mesh dirty; the
// UI's layout step regenerates it before the frame renders (also when the glyph atlas moved its glyphs).
// Main thread only.
#include <memory>
#include <string>

#include "engine/assets/Font.h"
#include "engine/ui/FontFace.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/LayoutController.h"
#include "engine/ui/TextGenerator.h"

namespace Engine::UI {

class Text : public Graphic, public LayoutElement {
 public:
  const char* TypeName() const override { return "Text"; }

  const std::string& GetText() const { return m_text; }
  void SetText(std::string text);

  // The face the text uses (the default CJK face until set).
  const std::shared_ptr<FontFace>& font() const { return m_settings.font; }
  void SetFont(std::shared_ptr<FontFace> font);
  // A font asset (from a bundle) as the face; null goes back to the default face.
  Font* fontAsset() const { return m_fontAsset.Get(); }
  void SetFontAsset(Font* font);
  int fontSize() const { return m_settings.fontSize; }
  void SetFontSize(int size);
  FontStyle fontStyle() const { return m_settings.fontStyle; }
  void SetFontStyle(FontStyle style);
  float lineSpacing() const { return m_settings.lineSpacing; }
  void SetLineSpacing(float spacing);
  bool supportRichText() const { return m_settings.richText; }
  void SetSupportRichText(bool value);
  TextAnchor alignment() const { return m_settings.textAnchor; }
  void SetAlignment(TextAnchor anchor);
  HorizontalWrapMode horizontalOverflow() const { return m_settings.horizontalOverflow; }
  void SetHorizontalOverflow(HorizontalWrapMode mode);
  VerticalWrapMode verticalOverflow() const { return m_settings.verticalOverflow; }
  void SetVerticalOverflow(VerticalWrapMode mode);
  bool resizeTextForBestFit() const { return m_settings.resizeTextForBestFit; }
  void SetResizeTextForBestFit(bool value);
  int resizeTextMinSize() const { return m_settings.resizeTextMinSize; }
  void SetResizeTextMinSize(int size);
  int resizeTextMaxSize() const { return m_settings.resizeTextMaxSize; }
  void SetResizeTextMaxSize(int size);

  // The settings for a generation in `extents` with this text's look.
  TextGenerationSettings GetGenerationSettings(glm::vec2 extents) const;
  // The generator of the last mesh (its lines, the size used by best fit).
  TextGenerator& cachedTextGenerator() { return m_generator; }
  // A second generator for other layouts with the same settings (a single character, a measurement).
  TextGenerator& cachedTextGeneratorForLayout() { return m_layoutGenerator; }

  // The glyph atlas.
  Texture* mainTexture() const override;

  float preferredWidth() const override;
  float preferredHeight() const override;

 protected:
  // The string laid out for the mesh and the preferred sizes: the text itself, unless a derived component
  // shows a rewritten form of it.
  virtual const std::string& DisplayedText() const { return m_text; }
  void OnPopulateMesh(UIMesh& mesh) override;
  bool NeedsRegeneration() const override;

 private:
  std::string m_text;
  AssetPtr<Font> m_fontAsset;
  TextGenerationSettings m_settings;
  TextGenerator m_generator;
  mutable TextGenerator m_layoutGenerator;
  std::uint64_t m_atlasVersion = 0;
};

}  // namespace Engine::UI

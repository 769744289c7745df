#pragma once
// A UI text for chat lines and notices that mixes plain text with inline images, links and coloured words,
// written in the brace markup of ImageTextMarkup. The component shows the rewritten text and post-processes
// the mesh the text generator makes of it:
//
//   ImageHandler           lifts each image gap by a tenth of the font size, blanks it and stores its lower
//                          left corner in the image record (the scripts put the image there);
//   UnderlineBoxesHandler  measures each link's boxes, one per line it covers (a vertex further left than
//                          the box by more than 0.1 starts a new line);
//   UnderlineHandler       draws an underline under each box of a link that shows one, from the em dash's
//                          glyph: as thick as the dash, reaching beyond the box by 5 % of the dash's width,
//                          in the link's underline colour or else the text's colour (8-bit channels rounded
//                          half to even);
//   removeRepeatVert       drops the quads of zero size (spaces, line breaks) last.
//
// The generator gives one quad per displayed unit and none for tags, so the record indices address its mesh
// as it is; the empty quads go only after the steps that use the indices, since dropping them first would
// shift every index after a space. Quads are lower left, upper left, upper right, lower right.
//
// Every change of the text, and every other request to rebuild the mesh (SetVerticesDirty), parses the text
// again at once; the mesh steps run when the UI rebuilds the mesh, so image positions and link boxes are
// those of the last mesh. A click reaches the first link, in text order, one of whose boxes holds the point
// (lower and left edges inside, upper and right edges outside); a link without a line is clickable too.
// Main thread only.
#include <any>
#include <array>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/ui/EventHandlers.h"
#include "engine/ui/Text.h"
#include "widgets/ImageTextMarkup.h"

namespace HarlGame {

class ImageText : public Engine::UI::Text, public Engine::EventSystems::IPointerClickHandler {
 public:
  // (the context object given with the callback, the click's pointer data, the link's id)
  using UnderlineAction =
      std::function<void(const std::any& cd, Engine::EventSystems::PointerEventData& eventData, int id)>;

  const char* TypeName() const override { return "ImageText"; }

  const std::vector<std::shared_ptr<ImageParseInfo>>& imageParseInfoList() const { return m_markup.Images(); }
  const std::vector<std::shared_ptr<UnderlineParseInfo>>& underlineParseInfoList() const {
    return m_markup.Links();
  }
  const std::vector<std::shared_ptr<ColorParseInfo>>& colorParseInfoList() const { return m_markup.Colors(); }
  // The text as shown: the source with every handled record replaced.
  const std::string& outputText() const { return m_markup.OutputText(); }

  // Marks the mesh dirty, then parses the current text (an error of the parse goes to the caller).
  void SetVerticesDirty() override;
  void ParseText(std::string_view mText);
  // Sets the one click callback and its context object, replacing earlier ones.
  void AddListener(UnderlineAction call, std::any cd);

  void removeRepeatVert(Engine::UI::UIMesh& mesh) const;
  void ImageHandler(Engine::UI::UIMesh& mesh);
  void UnderlineBoxesHandler(Engine::UI::UIMesh& mesh);
  void UnderlineHandler(Engine::UI::UIMesh& mesh);

  // Writes "打印带标签的字符串:" and every character of `str` followed by "," to the error log.
  static void logTagStr(std::string_view str);

  void OnPointerClick(Engine::EventSystems::PointerEventData& eventData) override;

 protected:
  friend class Engine::Object;
  ImageText() = default;
  const std::string& DisplayedText() const override { return m_markup.OutputText(); }
  void OnPopulateMesh(Engine::UI::UIMesh& mesh) override;

 private:
  ImageTextMarkup m_markup;
  std::array<Engine::UI::UIVertex, 4> m_TempVerts{};
  UnderlineAction m_underlineAction;
  std::any m_cdTarget;
};

}  // namespace HarlGame

// The engine's UI, event system and the script-driven UI components as the scripts see them: rectangular
// transforms, canvases and their renderer, scaler and raycaster, graphics, text with its font, images,
// fonts from bundles as text faces, every widget with its events (event objects: AddListener, RemoveListener,
// Invoke), layout, the event system with its data types and the event trigger, and HarlGame.Core.EventTouch /
// EventDrag. After RegisterEngine and RegisterRender (it derives from their bases and names their textures
// and sprites).
#include <memory>
#include <optional>
#include <string>

#include "binding/Class.h"
#include "engine/GameObject.h"
#include "engine/assets/Material.h"
#include "engine/assets/Texture.h"
#include "engine/render/Camera.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasRenderer.h"
#include "engine/ui/CanvasScaler.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/EventTrigger.h"
#include "engine/ui/GraphicRaycaster.h"
#include "engine/ui/Image.h"
#include "engine/ui/InputField.h"
#include "engine/ui/LayoutGroups.h"
#include "engine/ui/Masks.h"
#include "engine/ui/RectTransformUtility.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Scrollbar.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "engine/ui/Toggle.h"
#include "engine/ui/UIComponentTypes.h"
#include "lua/EventTouch.h"
#include "lua/ScriptComponents.h"
#include "lua/ScriptList.h"
#include "lua/ScriptRegistrations.h"

namespace HarlGame {

namespace {

using Binding::Class;
using Binding::Enum;
namespace UI = Engine::UI;
namespace Events = Engine::EventSystems;
using Engine::RectTransform;

// Registers the parts that the later steps build on. Graphic belongs to this step, and not to the
// text and images, because Text, Image and RawImage all name it as their base.
void RegisterLayout(Binding::LuaState& lua) {
  // The enum goes in ahead of the class whose members use it. The other pairs of enum and class in
  // this registration follow the same order.
  Enum<RectTransform::Axis>(lua, "Engine.RectTransform.Axis")
      .Value("Horizontal", RectTransform::Axis::Horizontal)
      .Value("Vertical", RectTransform::Axis::Vertical);
  // The writable layout values go through setters, not bare fields, so the transform takes part in
  // every change. rect has a getter only: a script resizes through sizeDelta, the offsets or
  // SetSizeWithCurrentAnchors and then reads the outcome from rect.
  Class<RectTransform>(lua, "Engine.RectTransform")
      .Base<Engine::Transform>()
      .Property("anchorMin", &RectTransform::anchorMin, &RectTransform::SetAnchorMin)
      .Property("anchorMax", &RectTransform::anchorMax, &RectTransform::SetAnchorMax)
      .Property("pivot", &RectTransform::pivot, &RectTransform::SetPivot)
      .Property("sizeDelta", &RectTransform::sizeDelta, &RectTransform::SetSizeDelta)
      .Property("anchoredPosition", &RectTransform::anchoredPosition, &RectTransform::SetAnchoredPosition)
      .Property("offsetMin", &RectTransform::offsetMin, &RectTransform::SetOffsetMin)
      .Property("offsetMax", &RectTransform::offsetMax, &RectTransform::SetOffsetMax)
      .Property("rect", &RectTransform::rect)
      .Method("SetSizeWithCurrentAnchors", &RectTransform::SetSizeWithCurrentAnchors)
      .Method("GetWorldCorners",
              [](const RectTransform& self) {
                // The corners are kept in a local so that begin and end belong to the same object;
                // two separate calls would give iterators into two different results. The script
                // gets the corners as the return value and passes no array to be filled.
                const auto corners = self.GetWorldCorners();
                return std::vector<glm::vec3>(corners.begin(), corners.end());
              })
      .Method("GetLocalCorners", [](const RectTransform& self) {
        // Same conversion as for the world corners, again from a single local result, but in the
        // transform's own space.
        const auto corners = self.GetLocalCorners();
        return std::vector<glm::vec3>(corners.begin(), corners.end());
      });

  // These lambdas take the rectangle as a pointer because a script may pass nil, while the
  // engine's functions want a reference. The null test therefore has to stand before each
  // dereference. The camera is handed on as it comes, null included.
  Class<Engine::RectTransformUtility>(lua, "Engine.RectTransformUtility")
      .StaticMethod("ScreenPointToLocalPointInRectangle",
                    [](RectTransform* rect, glm::vec2 point, Engine::Camera* camera) {
                      // The point is returned directly instead of a flag with an output argument.
                      // An empty result has two causes that a script cannot tell apart: no
                      // rectangle was given, or the engine found no point for it.
                      return rect ? Engine::RectTransformUtility::ScreenPointToLocalPointInRectangle(
                                        *rect, point, camera)
                                  : std::nullopt;
                    })
      .StaticMethod("ScreenPointToWorldPointInRectangle",
                    [](RectTransform* rect, glm::vec2 point, Engine::Camera* camera) {
                      // Handles a missing rectangle in the same way as the local variant, with the
                      // result in world space.
                      return rect ? Engine::RectTransformUtility::ScreenPointToWorldPointInRectangle(
                                        *rect, point, camera)
                                  : std::nullopt;
                    })
      .StaticMethod("RectangleContainsScreenPoint",
                    [](RectTransform* rect, glm::vec2 point, Engine::Camera* camera) {
                      // The && stops at a null rectangle, so the dereference is not reached and
                      // the answer is plainly false, not an empty value as in the two conversions
                      // above.
                      return rect &&
                             Engine::RectTransformUtility::RectangleContainsScreenPoint(*rect, point, camera);
                    })
      .StaticMethod("WorldToScreenPoint", [](Engine::Camera* camera, glm::vec3 world) {
        return Engine::RectTransformUtility::WorldToScreenPoint(camera, world);
      });

  // Scripts see this enum as RenderMode, although the C++ type carries the longer name
  // CanvasRenderMode.
  Enum<Engine::CanvasRenderMode>(lua, "Engine.RenderMode")
      .Value("ScreenSpaceOverlay", Engine::CanvasRenderMode::ScreenSpaceOverlay)
      .Value("ScreenSpaceCamera", Engine::CanvasRenderMode::ScreenSpaceCamera)
      .Value("WorldSpace", Engine::CanvasRenderMode::WorldSpace);
  // isRootCanvas and rootCanvas can only be read. The other properties are written through
  // setters, so the canvas is told of a change at once.
  Class<Engine::Canvas>(lua, "Engine.Canvas")
      .Base<Engine::Behaviour>()
      .Property("renderMode", &Engine::Canvas::renderMode, &Engine::Canvas::SetRenderMode)
      .Property("sortingOrder", &Engine::Canvas::sortingOrder, &Engine::Canvas::SetSortingOrder)
      .Property("overrideSorting", &Engine::Canvas::overrideSorting, &Engine::Canvas::SetOverrideSorting)
      .Property("planeDistance", &Engine::Canvas::planeDistance, &Engine::Canvas::SetPlaneDistance)
      .Property("worldCamera", &Engine::Canvas::worldCamera, &Engine::Canvas::SetWorldCamera)
      .Property("scaleFactor", &Engine::Canvas::scaleFactor, &Engine::Canvas::SetScaleFactor)
      .Property("isRootCanvas", &Engine::Canvas::isRootCanvas)
      .Property("rootCanvas", &Engine::Canvas::rootCanvas);

  // Base of everything that draws in the UI and is registered here as a component class of its
  // own. color is read through a lambda that returns a copy, so changing one channel means reading
  // the colour, editing it and assigning it back. CrossFadeColor is bound as a bare function
  // pointer, which carries no default arguments: a script has to give them all.
  Class<UI::Graphic>(lua, "Engine.UI.Graphic")
      .Base<Engine::Behaviour>()
      .Property(
          "color", [](const UI::Graphic& self) { return self.color(); }, &UI::Graphic::SetColor)
      .Property("material", &UI::Graphic::material, &UI::Graphic::SetMaterial)
      .Field("raycastTarget", &UI::Graphic::raycastTarget)
      .Property("rectTransform", &UI::Graphic::rectTransform)
      .Property("canvas", &UI::Graphic::canvas)
      .Property("depth", &UI::Graphic::depth)
      .Property("mainTexture", &UI::Graphic::mainTexture)
      .Property("canvasRenderer", &UI::Graphic::canvasRenderer)
      .Method("SetVerticesDirty", &UI::Graphic::SetVerticesDirty)
      .Method("CrossFadeColor", &UI::Graphic::CrossFadeColor);
  // Derives from Component and not from Behaviour, unlike the graphics that use it. GetColor hands
  // out a copy, so a change has to go back through SetColor.
  Class<Engine::CanvasRenderer>(lua, "Engine.CanvasRenderer")
      .Base<Engine::Component>()
      .Method("GetColor", [](const Engine::CanvasRenderer& self) { return self.GetColor(); })
      .Method("SetColor", &Engine::CanvasRenderer::SetColor)
      .Method("GetAlpha", &Engine::CanvasRenderer::GetAlpha)
      .Method("SetAlpha", &Engine::CanvasRenderer::SetAlpha)
      .Field("cull", &Engine::CanvasRenderer::cull)
      .Property("absoluteDepth", &Engine::CanvasRenderer::absoluteDepth);

  using Scaler = UI::CanvasScaler;
  Enum<Scaler::ScaleMode>(lua, "Engine.UI.CanvasScaler.ScaleMode")
      .Value("ConstantPixelSize", Scaler::ScaleMode::ConstantPixelSize)
      .Value("ScaleWithScreenSize", Scaler::ScaleMode::ScaleWithScreenSize)
      .Value("ConstantPhysicalSize", Scaler::ScaleMode::ConstantPhysicalSize);
  Enum<Scaler::ScreenMatchMode>(lua, "Engine.UI.CanvasScaler.ScreenMatchMode")
      .Value("MatchWidthOrHeight", Scaler::ScreenMatchMode::MatchWidthOrHeight)
      .Value("Expand", Scaler::ScreenMatchMode::Expand)
      .Value("Shrink", Scaler::ScreenMatchMode::Shrink);
  // All of these are bare fields. Writing one calls no setter, so a new value shows only once the
  // scaler reads its fields again. scaleFactor exists on Canvas too, where it does go through a
  // setter; the two are separate members.
  Class<Scaler>(lua, "Engine.UI.CanvasScaler")
      .Base<Engine::Behaviour>()
      .Field("uiScaleMode", &Scaler::uiScaleMode)
      .Field("scaleFactor", &Scaler::scaleFactor)
      .Field("referenceResolution", &Scaler::referenceResolution)
      .Field("screenMatchMode", &Scaler::screenMatchMode)
      .Field("matchWidthOrHeight", &Scaler::matchWidthOrHeight)
      .Field("fallbackScreenDPI", &Scaler::fallbackScreenDPI)
      .Field("defaultSpriteDPI", &Scaler::defaultSpriteDPI);
  // This class and RectMask2D add nothing to Behaviour. They are registered so that scripts can
  // name them as component types.
  Class<UI::GraphicRaycaster>(lua, "Engine.UI.GraphicRaycaster").Base<Engine::Behaviour>();
  Class<UI::RectMask2D>(lua, "Engine.UI.RectMask2D").Base<Engine::Behaviour>();
  Class<UI::Mask>(lua, "Engine.UI.Mask")
      .Base<Engine::Behaviour>()
      .Field("showMaskGraphic", &UI::Mask::showMaskGraphic);

  // A plain value with its four sides in the order left, right, top, bottom, which is also the
  // order of the arguments: New(10, 20, 0, 5) gives left 10, right 20, top 0 and bottom 5. Note
  // that this is not the clockwise order some layout systems use.
  Class<UI::RectOffset>(lua, "Engine.RectOffset")
      .StaticMethod("New",
                    [](int left, int right, int top, int bottom) {
                      return UI::RectOffset{left, right, top, bottom};
                    })
      .Field("left", &UI::RectOffset::left)
      .Field("right", &UI::RectOffset::right)
      .Field("top", &UI::RectOffset::top)
      .Field("bottom", &UI::RectOffset::bottom);
  using Grid = UI::GridLayoutGroup;
  // The three grid enums are nested types of the layout group, so their script names carry its
  // name as a prefix. This keeps this Axis apart from the one of RectTransform, which has the same
  // value names but is another type.
  Enum<Grid::Corner>(lua, "Engine.UI.GridLayoutGroup.Corner")
      .Value("UpperLeft", Grid::Corner::UpperLeft)
      .Value("UpperRight", Grid::Corner::UpperRight)
      .Value("LowerLeft", Grid::Corner::LowerLeft)
      .Value("LowerRight", Grid::Corner::LowerRight);
  Enum<Grid::Axis>(lua, "Engine.UI.GridLayoutGroup.Axis")
      .Value("Horizontal", Grid::Axis::Horizontal)
      .Value("Vertical", Grid::Axis::Vertical);
  Enum<Grid::Constraint>(lua, "Engine.UI.GridLayoutGroup.Constraint")
      .Value("Flexible", Grid::Constraint::Flexible)
      .Value("FixedColumnCount", Grid::Constraint::FixedColumnCount)
      .Value("FixedRowCount", Grid::Constraint::FixedRowCount);
  // The layout is described by bare fields alone, without setters. Changing cellSize or padding
  // therefore moves nothing at the moment of the assignment; the group has to run its layout
  // again.
  Class<Grid>(lua, "Engine.UI.GridLayoutGroup")
      .Base<Engine::Behaviour>()
      .Field("padding", &Grid::padding)
      .Field("cellSize", &Grid::cellSize)
      .Field("spacing", &Grid::spacing)
      .Field("startCorner", &Grid::startCorner)
      .Field("startAxis", &Grid::startAxis)
      .Field("childAlignment", &Grid::childAlignment)
      .Field("constraint", &Grid::constraint)
      .Field("constraintCount", &Grid::constraintCount);
  using Fitter = UI::ContentSizeFitter;
  Enum<Fitter::FitMode>(lua, "Engine.UI.ContentSizeFitter.FitMode")
      .Value("Unconstrained", Fitter::FitMode::Unconstrained)
      .Value("MinSize", Fitter::FitMode::MinSize)
      .Value("PreferredSize", Fitter::FitMode::PreferredSize);
  // Each direction has a mode of its own from the same enum, so a script can fit the height to the
  // content and leave the width alone.
  Class<Fitter>(lua, "Engine.UI.ContentSizeFitter")
      .Base<Engine::Behaviour>()
      .Field("horizontalFit", &Fitter::horizontalFit)
      .Field("verticalFit", &Fitter::verticalFit);
}

// Needs RegisterLayout to have run, since Graphic is the base of all three classes made here.
void RegisterText(Binding::LuaState& lua) {
  Enum<Engine::FontStyle>(lua, "Engine.FontStyle")
      .Value("Normal", Engine::FontStyle::Normal)
      .Value("Bold", Engine::FontStyle::Bold)
      .Value("Italic", Engine::FontStyle::Italic)
      .Value("BoldAndItalic", Engine::FontStyle::BoldAndItalic);
  // Held in a variable because its values are added in a loop, where the other enums can chain
  // them on a temporary.
  Enum<Engine::TextAnchor> anchor(lua, "Engine.TextAnchor");
  // The position of a name in this table is its numeric value, so the table must keep the order of
  // the C++ enum. The names run row by row with three to a row: MiddleCenter is row 1, column 1,
  // thus 1 * 3 + 1 = 4, and LowerRight is 2 * 3 + 2 = 8.
  const char* anchors[] = {"UpperLeft",   "UpperCenter", "UpperRight",  "MiddleLeft", "MiddleCenter",
                           "MiddleRight", "LowerLeft",   "LowerCenter", "LowerRight"};
  // The bound is the number of names above and has to change with the table. A name inserted in
  // the middle would shift all the later ones onto wrong values without any error from the
  // compiler.
  for (int i = 0; i < 9; ++i) anchor.Value(anchors[i], static_cast<Engine::TextAnchor>(i));
  Enum<Engine::HorizontalWrapMode>(lua, "Engine.HorizontalWrapMode")
      .Value("Wrap", Engine::HorizontalWrapMode::Wrap)
      .Value("Overflow", Engine::HorizontalWrapMode::Overflow);
  // Overflow is a value of both wrap enums. They remain distinct types, one for each direction, as
  // the two properties of Text below show.
  Enum<Engine::VerticalWrapMode>(lua, "Engine.VerticalWrapMode")
      .Value("Truncate", Engine::VerticalWrapMode::Truncate)
      .Value("Overflow", Engine::VerticalWrapMode::Overflow);

  using UI::Text;
  // The script's font property reads and sets the font asset, as its getter and setter show. The
  // values that shape the text go through setters, while preferredWidth and preferredHeight are
  // results and can only be read. resizeTextMinSize and resizeTextMaxSize are separate from
  // fontSize, so setting one does not pass through the setter of the other.
  Class<Text>(lua, "Engine.UI.Text")
      .Base<UI::Graphic>()
      .Property("text", &Text::GetText, &Text::SetText)
      .Property("font", &Text::fontAsset, &Text::SetFontAsset)
      .Property("fontSize", &Text::fontSize, &Text::SetFontSize)
      .Property("fontStyle", &Text::fontStyle, &Text::SetFontStyle)
      .Property("lineSpacing", &Text::lineSpacing, &Text::SetLineSpacing)
      .Property("supportRichText", &Text::supportRichText, &Text::SetSupportRichText)
      .Property("alignment", &Text::alignment, &Text::SetAlignment)
      .Property("horizontalOverflow", &Text::horizontalOverflow, &Text::SetHorizontalOverflow)
      .Property("verticalOverflow", &Text::verticalOverflow, &Text::SetVerticalOverflow)
      .Property("resizeTextForBestFit", &Text::resizeTextForBestFit, &Text::SetResizeTextForBestFit)
      .Property("resizeTextMinSize", &Text::resizeTextMinSize, &Text::SetResizeTextMinSize)
      .Property("resizeTextMaxSize", &Text::resizeTextMaxSize, &Text::SetResizeTextMaxSize)
      .Property("preferredWidth", &Text::preferredWidth)
      .Property("preferredHeight", &Text::preferredHeight);

  using UI::Image;
  Enum<Image::Type>(lua, "Engine.UI.Image.Type")
      .Value("Simple", Image::Type::Simple)
      .Value("Sliced", Image::Type::Sliced)
      .Value("Tiled", Image::Type::Tiled)
      .Value("Filled", Image::Type::Filled);
  // Registered separately from Image.Type: the type says how the sprite is drawn, the method how a
  // filled one is cut. A script sets them as two independent properties.
  Enum<Image::FillMethod>(lua, "Engine.UI.Image.FillMethod")
      .Value("Horizontal", Image::FillMethod::Horizontal)
      .Value("Vertical", Image::FillMethod::Vertical)
      .Value("Radial90", Image::FillMethod::Radial90)
      .Value("Radial180", Image::FillMethod::Radial180)
      .Value("Radial360", Image::FillMethod::Radial360);
  // Everything that goes through a setter lets the image react to the change.
  // pixelsPerUnitMultiplier and alphaHitTestMinimumThreshold are bare fields, so writing them
  // gives no such notice. A script that changes the multiplier and needs the mesh rebuilt can call
  // SetVerticesDirty, which comes from Graphic.
  Class<Image>(lua, "Engine.UI.Image")
      .Base<UI::Graphic>()
      .Property("sprite", &Image::sprite, &Image::SetSprite)
      .Property("type", &Image::type, &Image::SetType)
      .Property("preserveAspect", &Image::preserveAspect, &Image::SetPreserveAspect)
      .Property("fillMethod", &Image::fillMethod, &Image::SetFillMethod)
      .Property("fillAmount", &Image::fillAmount, &Image::SetFillAmount)
      .Property("fillOrigin", &Image::fillOrigin, &Image::SetFillOrigin)
      .Property("fillClockwise", &Image::fillClockwise, &Image::SetFillClockwise)
      .Field("pixelsPerUnitMultiplier", &Image::pixelsPerUnitMultiplier)
      .Field("alphaHitTestMinimumThreshold", &Image::alphaHitTestMinimumThreshold)
      .Method("SetNativeSize", &Image::SetNativeSize);
  // Takes a texture directly where Image takes a sprite. uvRect is returned as a copy, so to
  // scroll the texture a script changes the copy and assigns it back, which also runs SetUVRect.
  Class<UI::RawImage>(lua, "Engine.UI.RawImage")
      .Base<UI::Graphic>()
      .Property("texture", &UI::RawImage::texture, &UI::RawImage::SetTexture)
      .Property(
          "uvRect", [](const UI::RawImage& self) { return self.uvRect(); }, &UI::RawImage::SetUVRect);
}

// Selectable has to precede the five widgets derived from it: Button, Toggle, Slider, Scrollbar
// and InputField. ToggleGroup and ScrollRect derive from Behaviour instead and have none of its
// colours or its interactable switch.
void RegisterWidgets(Binding::LuaState& lua) {
  using UI::Selectable;
  // A plain value. New starts from the struct's own initial values, so a script sets only the
  // colours it wants to differ. The block does not belong to a widget until it is assigned to the
  // colors property of one.
  Class<UI::ColorBlock>(lua, "Engine.UI.ColorBlock")
      .StaticMethod("New", [] { return UI::ColorBlock{}; })
      .Field("normalColor", &UI::ColorBlock::normalColor)
      .Field("highlightedColor", &UI::ColorBlock::highlightedColor)
      .Field("pressedColor", &UI::ColorBlock::pressedColor)
      .Field("selectedColor", &UI::ColorBlock::selectedColor)
      .Field("disabledColor", &UI::ColorBlock::disabledColor)
      .Field("colorMultiplier", &UI::ColorBlock::colorMultiplier)
      .Field("fadeDuration", &UI::ColorBlock::fadeDuration);
  Enum<Selectable::Transition>(lua, "Engine.UI.Selectable.Transition")
      .Value("None", Selectable::Transition::None)
      .Value("ColorTint", Selectable::Transition::ColorTint);
  // colors returns a copy of the whole block. To change one colour, a script reads the block,
  // edits it and assigns it back; editing the result of the getter alone leaves the widget as it
  // was. The assignment runs SetColors, while transition is a bare field and runs nothing.
  Class<Selectable>(lua, "Engine.UI.Selectable")
      .Base<Engine::Behaviour>()
      .Property("interactable", &Selectable::interactable, &Selectable::SetInteractable)
      .Field("transition", &Selectable::transition)
      .Property(
          "colors", [](const Selectable& self) { return self.colors(); }, &Selectable::SetColors)
      .Property("targetGraphic", &Selectable::targetGraphic, &Selectable::SetTargetGraphic)
      .Method("IsInteractable", &Selectable::IsInteractable)
      .Method("Select", &Selectable::Select);

  // The event is given as a pointer to the member, so listeners added by a script belong to this
  // button's own onClick. All the rest comes from Selectable.
  Class<UI::Button>(lua, "Engine.UI.Button").Base<Selectable>().Event("onClick", &UI::Button::onClick);

  using UI::Toggle;
  // Stands before Toggle, whose group property refers to it. allowSwitchOff is a bare field, so
  // writing it does not by itself switch any toggle.
  Class<UI::ToggleGroup>(lua, "Engine.UI.ToggleGroup")
      .Base<Engine::Behaviour>()
      .Field("allowSwitchOff", &UI::ToggleGroup::allowSwitchOff)
      .Method("AnyTogglesOn", &UI::ToggleGroup::AnyTogglesOn)
      .Method("SetAllTogglesOff", &UI::ToggleGroup::SetAllTogglesOff);
  // Assigning isOn calls SetIsOn. The variant without notification is a separate method, because a
  // property assignment has no room for a second argument. It suits a script that copies its own
  // state into the toggle and does not want its own handler called for that.
  Class<Toggle>(lua, "Engine.UI.Toggle")
      .Base<Selectable>()
      .Property("isOn", &Toggle::isOn, &Toggle::SetIsOn)
      .Method("SetIsOnWithoutNotify", &Toggle::SetIsOnWithoutNotify)
      .Property("group", &Toggle::group, &Toggle::SetGroup)
      .Field("graphic", &Toggle::graphic)
      .Event("onValueChanged", &Toggle::onValueChanged);

  using UI::Slider;
  Enum<Slider::Direction>(lua, "Engine.UI.Slider.Direction")
      .Value("LeftToRight", Slider::Direction::LeftToRight)
      .Value("RightToLeft", Slider::Direction::RightToLeft)
      .Value("BottomToTop", Slider::Direction::BottomToTop)
      .Value("TopToBottom", Slider::Direction::TopToBottom);
  // The limits and wholeNumbers go through setters, unlike direction and the two rectangles, since
  // they restrict which values the slider may hold. value and normalizedValue each have a setter
  // of their own, so a script may work in either scale. As with Toggle, the quiet way of setting
  // the value is a method beside the property.
  Class<Slider>(lua, "Engine.UI.Slider")
      .Base<Selectable>()
      .Property("value", &Slider::GetValue, &Slider::SetValue)
      .Method("SetValueWithoutNotify", &Slider::SetValueWithoutNotify)
      .Property("normalizedValue", &Slider::normalizedValue, &Slider::SetNormalizedValue)
      .Property("minValue", &Slider::minValue, &Slider::SetMinValue)
      .Property("maxValue", &Slider::maxValue, &Slider::SetMaxValue)
      .Property("wholeNumbers", &Slider::wholeNumbers, &Slider::SetWholeNumbers)
      .Field("direction", &Slider::direction)
      .Field("fillRect", &Slider::fillRect)
      .Field("handleRect", &Slider::handleRect)
      .Event("onValueChanged", &Slider::onValueChanged);

  using UI::Scrollbar;
  // The names equal those of the slider's directions, but this is a type of its own: a script
  // should take the value from the enum of the widget it sets.
  Enum<Scrollbar::Direction>(lua, "Engine.UI.Scrollbar.Direction")
      .Value("LeftToRight", Scrollbar::Direction::LeftToRight)
      .Value("RightToLeft", Scrollbar::Direction::RightToLeft)
      .Value("BottomToTop", Scrollbar::Direction::BottomToTop)
      .Value("TopToBottom", Scrollbar::Direction::TopToBottom);
  // value and size are written through setters; numberOfSteps, direction and handleRect are bare
  // fields. Unlike Slider, there is no quiet variant of setting the value here.
  Class<Scrollbar>(lua, "Engine.UI.Scrollbar")
      .Base<Selectable>()
      .Property("value", &Scrollbar::value, &Scrollbar::SetValue)
      .Property("size", &Scrollbar::size, &Scrollbar::SetSize)
      .Field("numberOfSteps", &Scrollbar::numberOfSteps)
      .Field("direction", &Scrollbar::direction)
      .Field("handleRect", &Scrollbar::handleRect)
      .Event("onValueChanged", &Scrollbar::onValueChanged);

  using UI::ScrollRect;
  Enum<ScrollRect::MovementType>(lua, "Engine.UI.ScrollRect.MovementType")
      .Value("Unrestricted", ScrollRect::MovementType::Unrestricted)
      .Value("Elastic", ScrollRect::MovementType::Elastic)
      .Value("Clamped", ScrollRect::MovementType::Clamped);
  // The two scrollbars go through setters while content and viewport are bare fields. The position
  // can be set for both axes at once or for one axis, each with its own setter. velocity is
  // writable, so a script can give the content a push, and StopMovement is there to end one.
  Class<ScrollRect>(lua, "Engine.UI.ScrollRect")
      .Base<Engine::Behaviour>()
      .Field("content", &ScrollRect::content)
      .Field("viewport", &ScrollRect::viewport)
      .Field("horizontal", &ScrollRect::horizontal)
      .Field("vertical", &ScrollRect::vertical)
      .Field("movementType", &ScrollRect::movementType)
      .Field("elasticity", &ScrollRect::elasticity)
      .Field("inertia", &ScrollRect::inertia)
      .Field("decelerationRate", &ScrollRect::decelerationRate)
      .Field("scrollSensitivity", &ScrollRect::scrollSensitivity)
      .Field("velocity", &ScrollRect::velocity)
      .Property("horizontalScrollbar", &ScrollRect::horizontalScrollbar, &ScrollRect::SetHorizontalScrollbar)
      .Property("verticalScrollbar", &ScrollRect::verticalScrollbar, &ScrollRect::SetVerticalScrollbar)
      .Property("normalizedPosition", &ScrollRect::normalizedPosition, &ScrollRect::SetNormalizedPosition)
      .Property("horizontalNormalizedPosition", &ScrollRect::horizontalNormalizedPosition,
                &ScrollRect::SetHorizontalNormalizedPosition)
      .Property("verticalNormalizedPosition", &ScrollRect::verticalNormalizedPosition,
                &ScrollRect::SetVerticalNormalizedPosition)
      .Method("StopMovement", &ScrollRect::StopMovement)
      .Event("onValueChanged", &ScrollRect::onValueChanged);

  using UI::InputField;
  // Filled in a loop like the text anchors and therefore held in a variable as well.
  Enum<InputField::ContentType> contentType(lua, "Engine.UI.InputField.ContentType");
  // Again the position of a name is its value and must match the C++ enum: Standard is 0, Password
  // is 7, Pin is 8.
  const char* types[] = {"Standard",      "Autocorrected", "IntegerNumber",
                         "DecimalNumber", "Alphanumeric",  "Name",
                         "EmailAddress",  "Password",      "Pin"};
  // The bound 9 is the size of the table above; the two must be changed together.
  for (int i = 0; i < 9; ++i) contentType.Value(types[i], static_cast<InputField::ContentType>(i));
  Enum<InputField::LineType>(lua, "Engine.UI.InputField.LineType")
      .Value("SingleLine", InputField::LineType::SingleLine)
      .Value("MultiLineSubmit", InputField::LineType::MultiLineSubmit)
      .Value("MultiLineNewline", InputField::LineType::MultiLineNewline);
  // Only text and caretPosition have setters; the settings, contentType and characterLimit among
  // them, are bare fields, so changing one does not by itself run over the text already entered. A
  // script can move the caret, but the two ends of the selection are read-only.
  // SetTextWithoutNotify is the quiet counterpart of assigning text.
  Class<InputField>(lua, "Engine.UI.InputField")
      .Base<Selectable>()
      .Property("text", &InputField::text, &InputField::SetText)
      .Method("SetTextWithoutNotify", &InputField::SetTextWithoutNotify)
      .Field("textComponent", &InputField::textComponent)
      .Field("placeholder", &InputField::placeholder)
      .Field("characterLimit", &InputField::characterLimit)
      .Field("contentType", &InputField::contentType)
      .Field("lineType", &InputField::lineType)
      .Field("readOnly", &InputField::readOnly)
      .Field("caretBlinkRate", &InputField::caretBlinkRate)
      .Field("caretWidth", &InputField::caretWidth)
      .Field("caretColor", &InputField::caretColor)
      .Field("selectionColor", &InputField::selectionColor)
      .Property("isFocused", &InputField::isFocused)
      .Property("caretPosition", &InputField::caretPosition, &InputField::SetCaretPosition)
      .Property("selectionAnchorPosition", &InputField::selectionAnchorPosition)
      .Property("selectionFocusPosition", &InputField::selectionFocusPosition)
      .Method("ActivateInputField", &InputField::ActivateInputField)
      .Method("DeactivateInputField", &InputField::DeactivateInputField)
      .Event("onValueChanged", &InputField::onValueChanged)
      .Event("onEndEdit", &InputField::onEndEdit);
}

// The data types come first and the event system and trigger after them, since their members take
// and return that data.
void RegisterEvents(Binding::LuaState& lua) {
  // Base of the axis and pointer data, so it is made before both. used can only be read: a script
  // marks an event through Use, and nothing bound here takes the mark back.
  Class<Events::BaseEventData>(lua, "Engine.EventSystems.BaseEventData")
      .Property("used", &Events::BaseEventData::used)
      .Method("Use", &Events::BaseEventData::Use)
      .Property("selectedObject", &Events::BaseEventData::selectedObject,
                &Events::BaseEventData::SetSelectedObject);
  Enum<Events::MoveDirection>(lua, "Engine.EventSystems.MoveDirection")
      .Value("Left", Events::MoveDirection::Left)
      .Value("Up", Events::MoveDirection::Up)
      .Value("Right", Events::MoveDirection::Right)
      .Value("Down", Events::MoveDirection::Down)
      .Value("None", Events::MoveDirection::None);
  Class<Events::AxisEventData>(lua, "Engine.EventSystems.AxisEventData")
      .Base<Events::BaseEventData>()
      .Field("moveVector", &Events::AxisEventData::moveVector)
      .Field("moveDir", &Events::AxisEventData::moveDir);
  // The result stores its object in a handle, which the getter unwraps on each read. The other
  // members are bare fields, so a script could change them in its copy or list entry without any
  // effect on a later raycast.
  Class<Events::RaycastResult>(lua, "Engine.EventSystems.RaycastResult")
      .Property("gameObject", [](const Events::RaycastResult& self) { return self.gameObject.Get(); })
      .Field("distance", &Events::RaycastResult::distance)
      .Field("sortingOrder", &Events::RaycastResult::sortingOrder)
      .Field("depth", &Events::RaycastResult::depth)
      .Field("screenPosition", &Events::RaycastResult::screenPosition)
      .Field("worldPosition", &Events::RaycastResult::worldPosition)
      .Property("isValid", &Events::RaycastResult::isValid);
  using Pointer = Events::PointerEventData;
  Enum<Pointer::InputButton>(lua, "Engine.EventSystems.PointerEventData.InputButton")
      .Value("Left", Pointer::InputButton::Left)
      .Value("Right", Pointer::InputButton::Right)
      .Value("Middle", Pointer::InputButton::Middle);
  // Builds a getter for one of the handle members. It takes a pointer to the member and returns a
  // lambda that captures this pointer by value, because the getter is used long after this call
  // has ended. object(&Pointer::pointerPress), for example, yields a getter that returns
  // self.pointerPress.Get(). No setter is made, so scripts can read these objects but not replace
  // them.
  const auto object = [](Engine::Handle<Engine::GameObject> Pointer::*member) {
    return [member](const Pointer& self) { return (self.*member).Get(); };
  };
  // Positions, counters and flags are bare fields and can be written by a handler,
  // useDragThreshold or eligibleForClick for instance. The objects under the pointer are
  // read-only, through the getters that the lambda above builds. Both raycasts use RaycastResult,
  // which is registered before this class.
  Class<Pointer>(lua, "Engine.EventSystems.PointerEventData")
      .Base<Events::BaseEventData>()
      .Field("pointerId", &Pointer::pointerId)
      .Field("position", &Pointer::position)
      .Field("delta", &Pointer::delta)
      .Field("pressPosition", &Pointer::pressPosition)
      .Field("scrollDelta", &Pointer::scrollDelta)
      .Field("button", &Pointer::button)
      .Field("clickTime", &Pointer::clickTime)
      .Field("clickCount", &Pointer::clickCount)
      .Field("eligibleForClick", &Pointer::eligibleForClick)
      .Field("dragging", &Pointer::dragging)
      .Field("useDragThreshold", &Pointer::useDragThreshold)
      .Field("pointerCurrentRaycast", &Pointer::pointerCurrentRaycast)
      .Field("pointerPressRaycast", &Pointer::pointerPressRaycast)
      .Property("pointerEnter", object(&Pointer::pointerEnter))
      .Property("pointerPress", object(&Pointer::pointerPress))
      .Property("rawPointerPress", object(&Pointer::rawPointerPress))
      .Property("pointerDrag", object(&Pointer::pointerDrag))
      .Property("pressEventCamera",
                [](const Pointer& self) {
                  // Worked out anew on each read from the object that was hit when the press
                  // began, not from the one now under the pointer. The handle has to be tested
                  // before the arrow is used on it; with no such object a null transform is passed
                  // on, and EventCameraOf decides what that means.
                  return Engine::RectTransformUtility::EventCameraOf(
                      self.pointerPressRaycast.gameObject
                          ? self.pointerPressRaycast.gameObject->GetTransform()
                          : nullptr);
                })
      .Method("IsPointerMoving", &Pointer::IsPointerMoving)
      .Method("IsScrolling", &Pointer::IsScrolling);

  using Events::EventSystem;
  // current has no setter, so scripts cannot swap the event system. currentSelectedGameObject is
  // read-only too; the selection is changed with SetSelectedGameObject. IsPointerOverGameObject
  // without an argument passes -1 on, the other form passes the id it is given.
  Class<EventSystem>(lua, "Engine.EventSystems.EventSystem")
      .Base<Engine::Behaviour>()
      .StaticProperty("current", &EventSystem::current)
      .Field("pixelDragThreshold", &EventSystem::pixelDragThreshold)
      .Field("sendNavigationEvents", &EventSystem::sendNavigationEvents)
      .Property("currentSelectedGameObject", &EventSystem::currentSelectedGameObject)
      .Method("SetSelectedGameObject", &EventSystem::SetSelectedGameObject)
      .Property("alreadySelecting", &EventSystem::alreadySelecting)
      .Method("IsPointerOverGameObject",
              [](const EventSystem& self) { return self.IsPointerOverGameObject(-1); })
      .Method("IsPointerOverGameObject", &EventSystem::IsPointerOverGameObject)
      .Method("RaycastAll", [](const EventSystem& self, const Pointer& pointer) {
        // The engine fills a list handed to it, while scripts expect a return value. The list is
        // new for each call, so results do not pile up between calls, and hitting nothing gives an
        // empty list. The order is the one in which the engine filled it.
        std::vector<Events::RaycastResult> results;
        self.RaycastAll(pointer, results);
        return results;
      });

  Enum<Events::EventTriggerType> triggerType(lua, "Engine.EventSystems.EventTriggerType");
  // The index is the enum value here too, and the order is not the one a reader might expect: Drag
  // is 5, but BeginDrag is 13 and EndDrag is 14. Sorting or regrouping the names would bind each
  // of them to the wrong event.
  const char* names[] = {"PointerEnter",
                         "PointerExit",
                         "PointerDown",
                         "PointerUp",
                         "PointerClick",
                         "Drag",
                         "Drop",
                         "Scroll",
                         "UpdateSelected",
                         "Select",
                         "Deselect",
                         "Move",
                         "InitializePotentialDrag",
                         "BeginDrag",
                         "EndDrag",
                         "Submit",
                         "Cancel"};
  // The bound is the number of names in the table, which run from PointerEnter at 0 to Cancel at
  // 16.
  for (int i = 0; i < 17; ++i) triggerType.Value(names[i], static_cast<Events::EventTriggerType>(i));
  using Trigger = Events::EventTrigger;
  // New gives an event without listeners. Entry has a callback of its own, so a script needs a
  // separate one only to build it apart from an entry.
  Class<Trigger::TriggerEvent>(lua, "Engine.EventSystems.EventTrigger.TriggerEvent").StaticMethod("New", [] {
    return Trigger::TriggerEvent{};
  });
  // Pairs one event type with the callback to be run for it. A script handles several types by
  // adding one entry for each.
  Class<Trigger::Entry>(lua, "Engine.EventSystems.EventTrigger.Entry")
      .StaticMethod("New", [] { return Trigger::Entry{}; })
      .Field("eventID", &Trigger::Entry::eventID)
      .Event("callback", &Trigger::Entry::callback);
  // AddEntry stores a copy of the entry. A script should set eventID before the call, because a
  // later assignment changes only its own entry and not the stored one. Adding does not look for
  // an earlier entry of the same type, so two of them stand side by side.
  Class<Trigger>(lua, "Engine.EventSystems.EventTrigger")
      .Base<Engine::Behaviour>()
      .Field("triggers", &Trigger::triggers)
      .Method("AddEntry", [](Trigger& self, const Trigger::Entry& entry) { self.triggers.push_back(entry); });
  // The list type follows Entry, its element type, which must have been registered by then.
  Registration::RegisterList<Trigger::Entry>(lua, "Engine.Collections.EventTriggerEntryList");

  // The handler is a Lua function held by the component. Both directions use an optional, so that
  // having no handler is an ordinary value and not an error. The return type is written out
  // because the getter returns an empty optional in one place and a function in another, which the
  // compiler could not unite by itself.
  Class<Core::EventTouch>(lua, "HarlGame.Core.EventTouch")
      .Base<Engine::Behaviour>()
      .Property(
          "onTouch",
          [L = lua.Raw()](const Core::EventTouch& self) -> std::optional<Binding::LuaFunction> {
            // Without a handler the getter leaves early, before anything is pushed on the stack.
            if (!self.onTouch) return std::nullopt;
            self.onTouch.Push(L);  // a second reference to the same function
            // The copy must be made while the function is still on top of the stack. The pop after
            // it restores the stack's height, and the component keeps its own reference
            // throughout.
            Binding::LuaFunction copy = Binding::Convert<Binding::LuaFunction>::Get(L, -1);
            lua_pop(L, 1);
            return copy;
          },
          [](Core::EventTouch& self, std::optional<Binding::LuaFunction> function) {
            // An empty optional replaces the handler with an empty function, which the test in the
            // getter then reports as none; this is how a script removes its handler. Otherwise the
            // reference is moved into the component, and the one held before is replaced.
            self.onTouch = function ? std::move(*function) : Binding::LuaFunction();
          })
      .Method("OnPointerClick", &Core::EventTouch::OnPointerClick)
      .Method("OnPointerDown", &Core::EventTouch::OnPointerDown)
      .Method("OnPointerUp", &Core::EventTouch::OnPointerUp)
      .Method("OnPointerExit", &Core::EventTouch::OnPointerExit)
      .Method("OnMove", &Core::EventTouch::OnMove);
  // Adds no members: onTouch and the pointer methods come from EventTouch, and scripts need the
  // class only to name the type.
  Class<Core::EventDrag>(lua, "HarlGame.Core.EventDrag").Base<Core::EventTouch>();
}

// Runs after the classes exist and repeats the full name of each one, so a renamed class has to be
// renamed here as well. Event data, ColorBlock and RectOffset are missing on purpose of their
// kind: they are values, not components.
void AddComponentTypes(Binding::LuaState& lua) {
  ScriptComponents::Add<RectTransform>("Engine.RectTransform");
  ScriptComponents::Add<Engine::Canvas>("Engine.Canvas");
  ScriptComponents::Add<Engine::CanvasRenderer>("Engine.CanvasRenderer");
  ScriptComponents::Add<UI::CanvasScaler>("Engine.UI.CanvasScaler");
  ScriptComponents::Add<UI::GraphicRaycaster>("Engine.UI.GraphicRaycaster");
  ScriptComponents::Add<UI::RectMask2D>("Engine.UI.RectMask2D");
  ScriptComponents::Add<UI::Mask>("Engine.UI.Mask");
  ScriptComponents::Add<UI::GridLayoutGroup>("Engine.UI.GridLayoutGroup");
  ScriptComponents::Add<UI::ContentSizeFitter>("Engine.UI.ContentSizeFitter");
  // Graphic is a shared base and is entered with AddQuery, while the Text, Image and RawImage that
  // derive from it use Add.
  ScriptComponents::AddQuery<UI::Graphic>("Engine.UI.Graphic");
  ScriptComponents::Add<UI::Text>("Engine.UI.Text");
  ScriptComponents::Add<UI::Image>("Engine.UI.Image");
  ScriptComponents::Add<UI::RawImage>("Engine.UI.RawImage");
  // Treated like Graphic: the base goes through AddQuery and the five widgets derived from it each
  // have an Add line.
  ScriptComponents::AddQuery<UI::Selectable>("Engine.UI.Selectable");
  ScriptComponents::Add<UI::Button>("Engine.UI.Button");
  ScriptComponents::Add<UI::Toggle>("Engine.UI.Toggle");
  ScriptComponents::Add<UI::ToggleGroup>("Engine.UI.ToggleGroup");
  ScriptComponents::Add<UI::Slider>("Engine.UI.Slider");
  ScriptComponents::Add<UI::Scrollbar>("Engine.UI.Scrollbar");
  ScriptComponents::Add<UI::ScrollRect>("Engine.UI.ScrollRect");
  ScriptComponents::Add<UI::InputField>("Engine.UI.InputField");
  ScriptComponents::Add<Events::EventSystem>("Engine.EventSystems.EventSystem");
  ScriptComponents::Add<Events::EventTrigger>("Engine.EventSystems.EventTrigger");
  ScriptComponents::Add<Core::EventTouch>("HarlGame.Core.EventTouch");
  ScriptComponents::Add<Core::EventDrag>("HarlGame.Core.EventDrag");
  // Has to follow the entries above. RegisterRender has already called it for the render
  // components, so this call comes on top of that one.
  ScriptComponents::Register(lua);
}

}  // namespace

void RegisterUI(Binding::LuaState& lua) {
  // UI templates from bundles name the UI components; the scripts instantiate them.
  Engine::UI::RegisterComponentTypes();
  // The order of these calls matters. RegisterLayout makes Graphic, which RegisterText derives
  // from, and the component list goes last because it names classes from all four steps before it.
  RegisterLayout(lua);
  RegisterText(lua);
  RegisterWidgets(lua);
  RegisterEvents(lua);
  AddComponentTypes(lua);
}

}  // namespace HarlGame

/*
 * Exposes the rich text component, its parsed records and a scratch mesh to Lua.
 * RegisterImageTextForLua binds the records and their lists first, then ImageText, whose list
 * properties hand those records out. Most ImageText bindings forward straight to the C++ method;
 * small lambdas sit in between where a script may pass nil or where a Lua callback has to be
 * adapted. A script can build a UIMesh, run single mesh steps of ImageText on it and read the
 * vertex positions back.
 */
#include "widgets/RegisterImageText.h"

#include <utility>

#include "binding/Callback.h"
#include "binding/Class.h"
#include "lua/ScriptComponents.h"
#include "lua/ScriptList.h"
#include "lua/ScriptValues.h"
#include "widgets/ImageText.h"

namespace HarlGame {

namespace {

using Binding::Class;
using Engine::UI::UIMesh;
using Pointer = Engine::EventSystems::PointerEventData;

// The mesh steps take a reference, so nil has to be caught before the dereference. Passing nil to
// ImageHandler, for example, throws "ImageHandler: the mesh is nil".
UIMesh& MeshArgument(UIMesh* mesh, const char* member) {
  if (mesh == nullptr) throw Engine::ArgumentError(std::string(member) + ": the mesh is nil");
  return *mesh;
}

void RegisterRecords(Binding::LuaState& lua) {
  Class<ParseType>(lua, "HarlGame.ParseType")
      .ReadOnlyStaticField("Emoji", &ParseType::Emoji)
      .ReadOnlyStaticField("Image", &ParseType::Image)
      .ReadOnlyStaticField("Underline", &ParseType::Underline)
      .ReadOnlyStaticField("Color", &ParseType::Color);
  // ToString is virtual, so this one binding on the base runs the override of the actual record;
  // the derived classes below need not bind it again.
  Class<ParseInfo>(lua, "HarlGame.ParseInfo")
      .Field("type", &ParseInfo::type)
      .Field("id", &ParseInfo::id)
      .Method("ToString", &ParseInfo::ToString);
  Class<ImageParseInfo>(lua, "HarlGame.ImageParseInfo")
      .Base<ParseInfo>()
      .Field("width", &ImageParseInfo::width)
      .Field("height", &ImageParseInfo::height)
      .Field("offsetX", &ImageParseInfo::offsetX)
      .Field("offsetY", &ImageParseInfo::offsetY)
      .Field("position", &ImageParseInfo::position)
      .Field("startIndex", &ImageParseInfo::startIndex)
      .Field("suffix", &ImageParseInfo::suffix);
  // The list type behind UnderlineParseInfo's boxes field.
  Registration::RegisterList<Engine::Rect>(lua, "Engine.Collections.RectList");
  Class<UnderlineParseInfo>(lua, "HarlGame.UnderlineParseInfo")
      .Base<ParseInfo>()
      .Field("content", &UnderlineParseInfo::content)
      .Field("startIndex", &UnderlineParseInfo::startIndex)
      .Field("endIndex", &UnderlineParseInfo::endIndex)
      .Field("contentColor", &UnderlineParseInfo::contentColor)
      .Field("underlineColor", &UnderlineParseInfo::underlineColor)
      .Field("boxes", &UnderlineParseInfo::boxes)
      .Field("isShowLine", &UnderlineParseInfo::isShowLine)
      .Method("GetUnderlineColor", &UnderlineParseInfo::GetUnderlineColor);
  Class<ColorParseInfo>(lua, "HarlGame.ColorParseInfo")
      .Base<ParseInfo>()
      .Field("content", &ColorParseInfo::content)
      .Field("contentColor", &ColorParseInfo::contentColor);
  // The elements are shared pointers, so copying one of these lists copies references to the same
  // records, and a change made through one copy shows in the other.
  Registration::RegisterList<std::shared_ptr<ImageParseInfo>>(lua, "HarlGame.Collections.ImageParseInfoList");
  Registration::RegisterList<std::shared_ptr<UnderlineParseInfo>>(
      lua, "HarlGame.Collections.UnderlineParseInfoList");
  Registration::RegisterList<std::shared_ptr<ColorParseInfo>>(lua, "HarlGame.Collections.ColorParseInfoList");

  // What the mesh steps work on: a scratch mesh a script can fill and inspect.
  Class<UIMesh>(lua, "Engine.UI.UIMesh")
      .StaticMethod("New", [] { return UIMesh{}; })
      .Property("vertexCount", [](const UIMesh& self) { return static_cast<int>(self.vertices.size()); })
      .Method("AddRect",
              [](UIMesh& self, glm::vec2 min, glm::vec2 max) { self.AddRect(min, max, 0xffffffffu); })
      .Method("GetPosition", [](const UIMesh& self, int index) {
        // Indices count from zero. The check runs on the signed value, before the cast: -1 would
        // otherwise turn into a huge size_t. With four vertices 0 to 3 pass, while -1 and 4 throw.
        if (index < 0 || index >= static_cast<int>(self.vertices.size()))
          throw Engine::OutOfRangeError("GetPosition: vertex " + std::to_string(index) +
                                        " is outside the mesh");
        return self.vertices[static_cast<std::size_t>(index)].position;
      });
}

void RegisterComponent(Binding::LuaState& lua) {
  using Callback = Binding::LuaCallback<void(ScriptValue, Pointer*, int)>;
  Class<ImageText>(lua, "HarlGame.ImageText")
      .Base<Engine::UI::Text>()
      .Method("SetVerticesDirty", &ImageText::SetVerticesDirty)
      .Method("ParseText", &ImageText::ParseText)
      .Method("AddListener",
              [](ImageText& self, const Callback& call, ScriptValue cd) {
                // An empty Lua callback is passed on as a null listener. Wrapped in the lambda
                // below it would become a non-empty function, and ImageText could no longer tell
                // that there is nothing to call.
                if (!call) {
                  self.AddListener(nullptr, std::move(cd));
                  return;
                }
                // The lambda captures the callback by copy, so it stays valid after this binding
                // call returns.
                self.AddListener(
                    [call](const std::any& target, Pointer& eventData, int id) {
                      // The context comes back as std::any and must hold exactly a ScriptValue,
                      // the type handed over with the listener; with another type inside, the cast
                      // throws std::bad_any_cast.
                      call(std::any_cast<const ScriptValue&>(target), &eventData, id);
                    },
                    std::move(cd));
              })
      .Method("removeRepeatVert",
              [](const ImageText& self, UIMesh* mesh) {
                self.removeRepeatVert(MeshArgument(mesh, "removeRepeatVert"));
              })
      .Method("ImageHandler",
              [](ImageText& self, UIMesh* mesh) { self.ImageHandler(MeshArgument(mesh, "ImageHandler")); })
      .Method("UnderlineBoxesHandler",
              [](ImageText& self, UIMesh* mesh) {
                self.UnderlineBoxesHandler(MeshArgument(mesh, "UnderlineBoxesHandler"));
              })
      .Method("UnderlineHandler",
              [](ImageText& self, UIMesh* mesh) {
                self.UnderlineHandler(MeshArgument(mesh, "UnderlineHandler"));
              })
      .StaticMethod("logTagStr", &ImageText::logTagStr)
      .Method("OnPointerClick",
              [](ImageText& self, Pointer* eventData) {
                // OnPointerClick takes a reference, so nil is turned into an error scripts can
                // read.
                if (eventData == nullptr)
                  throw Engine::ArgumentError("OnPointerClick: the event data is nil");
                self.OnPointerClick(*eventData);
              })
      .Property("imageParseInfoList", [](const ImageText& self) { return self.imageParseInfoList(); })
      .Property("underlineParseInfoList", [](const ImageText& self) { return self.underlineParseInfoList(); })
      .Property("colorParseInfoList", [](const ImageText& self) { return self.colorParseInfoList(); })
      .Property(
          "text", [](const ImageText& self) { return self.GetText(); },
          [](ImageText& self, std::string text) { self.SetText(std::move(text)); })
      .Property("outputText", [](const ImageText& self) { return self.outputText(); });
  ScriptComponents::Add<ImageText>("HarlGame.ImageText");
}

}  // namespace

// Records go before the component, whose properties return lists of them.
void RegisterImageTextForLua(Binding::LuaState& lua) {
  RegisterRecords(lua);
  RegisterComponent(lua);
}

}  // namespace HarlGame

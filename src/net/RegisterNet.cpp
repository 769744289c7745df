// Every script-visible member of the networking subsystem, in one place.
#include "net/RegisterNet.h"

#include <optional>
#include <string>

#include "binding/Class.h"
#include "engine/Errors.h"
#include "engine/Routine.h"
#include "net/ByteBuffer.h"
#include "net/HttpManager.h"
#include "net/NetManager.h"

namespace HarlGame {

namespace {

// Turns a pointer that scripts may leave nil into a reference before the C++ call is made. A null
// pointer throws an ArgumentError that begins with `function`, so a script calling
// SendMessage(nil) reads "SendMessage: the buffer is nil". The reference is to the caller's own
// object: nothing is copied and no ownership changes hands.
Network::ByteBuffer& Required(Network::ByteBuffer* buffer, const char* function) {
  if (buffer == nullptr) throw Engine::ArgumentError(std::string(function) + ": the buffer is nil");
  return *buffer;
}

// Binds the byte buffer under the literal names below. Those strings are what scripts use, so
// renaming a C++ method leaves scripts working, while changing a string breaks them. Length is
// given a getter alone, whereas Position also gets a setter. WriteUTF8 and WriteBytes go through
// lambdas that name one exact parameter type, a string view or a byte span, and both only view the
// argument for the length of the call.
void RegisterByteBuffer(Binding::LuaState& lua) {
  using Network::ByteBuffer;
  Binding::Class<ByteBuffer>(lua, "HarlGame.Network.ByteBuffer")
      .Constructor<>()
      .Constructor<std::vector<std::uint8_t>>()
      .StaticProperty("IsBigEndian", [] { return ByteBuffer::IsBigEndian; })
      .Property("rawBuffer", [](const ByteBuffer& self) { return self.rawBuffer(); })
      .Property("Length", &ByteBuffer::Length)
      .Property("Position", &ByteBuffer::Position, &ByteBuffer::SetPosition)
      .Method("ToArray", &ByteBuffer::ToArray)
      .Method("ReadByte", &ByteBuffer::ReadByte)
      .Method("ReadUInt8", &ByteBuffer::ReadUInt8)
      .Method("ReadInt8", &ByteBuffer::ReadInt8)
      .Method("ReadUShort", &ByteBuffer::ReadUShort)
      .Method("ReadUInt16", &ByteBuffer::ReadUInt16)
      .Method("ReadShort", &ByteBuffer::ReadShort)
      .Method("ReadInt16", &ByteBuffer::ReadInt16)
      .Method("ReadInt32", &ByteBuffer::ReadInt32)
      .Method("ReadUInt32", &ByteBuffer::ReadUInt32)
      .Method("ReadDouble", &ByteBuffer::ReadDouble)
      .Method("ReadUTF8", &ByteBuffer::ReadUTF8)
      .Method("ReadBytes", &ByteBuffer::ReadBytes)
      .Method("ReadVarInt", &ByteBuffer::ReadVarInt)
      .Method("WriteByte", &ByteBuffer::WriteByte)
      .Method("WriteUInt8", &ByteBuffer::WriteUInt8)
      .Method("WriteInt8", &ByteBuffer::WriteInt8)
      .Method("WriteUShort", &ByteBuffer::WriteUShort)
      .Method("WriteUInt16", &ByteBuffer::WriteUInt16)
      .Method("WriteShort", &ByteBuffer::WriteShort)
      .Method("WriteInt16", &ByteBuffer::WriteInt16)
      .Method("WriteUInt32", &ByteBuffer::WriteUInt32)
      .Method("WriteInt32", &ByteBuffer::WriteInt32)
      .Method("WriteDouble", &ByteBuffer::WriteDouble)
      .Method("WriteUTF8", [](ByteBuffer& self, std::string_view text) { self.WriteUTF8(text); })
      .Method("WriteBytes",
              [](ByteBuffer& self, std::span<const std::uint8_t> bytes) { self.WriteBytes(bytes); })
      .Method("WriteVarInt", &ByteBuffer::WriteVarInt);
}

// Binds the manager as a singleton, so instance methods run on the object that instance() returns.
// The two methods that take a buffer differ in ownership: SendMessage borrows it for the call,
// while AddSocketMessage receives a shared_ptr and passes its share on. Both reject nil before the
// manager is entered.
void RegisterNetManager(Binding::LuaState& lua) {
  Binding::Class<NetManager>(lua, "HarlGame.NetManager")
      .Singleton([]() -> NetManager* { return &NetManager::instance(); })
      .Method("SendConnect", &NetManager::SendConnect)
      .Method("SendMessage",
              [](NetManager& self, Network::ByteBuffer* buffer) {
                // Required runs while the argument is being evaluated, so a nil buffer raises
                // before SendMessage starts and nothing has been sent.
                self.SendMessage(Required(buffer, "SendMessage"));
              })
      .Method("SocketReset", &NetManager::SocketReset)
      .StaticMethod("AddSocketMessage",
                    [](std::int32_t key, std::shared_ptr<Network::ByteBuffer> buffer) {
                      // Checked here rather than through Required, which yields a plain reference
                      // and would lose the shared ownership that the next line moves on.
                      if (!buffer) throw Engine::ArgumentError("AddSocketMessage: the buffer is nil");
                      NetManager::AddSocketMessage(key, std::move(buffer));
                    })
      .Method("OnInit", &NetManager::OnInit)
      .Method("OnStart", &NetManager::OnStart)
      .Method("OnUpdate", &NetManager::OnUpdate)
      .Method("OnLateUpdate", &NetManager::OnLateUpdate)
      .Method("OnRoleLogout", &NetManager::OnRoleLogout)
      .Method("OnApplicationPause", &NetManager::OnApplicationPause)
      .Method("OnApplicationQuit", &NetManager::OnApplicationQuit)
      .Method("OnDestroy", &NetManager::OnDestroy);
}

// The functions are optional (nil): the fetch still runs. HttpGetData and HttpGetTexture start their fetch
// at once, owned by the manager, and hand back its routine handle.
void RegisterHttpManager(Binding::LuaState& lua) {
  using Callback = std::optional<Binding::LuaFunction>;
  // A nil url is accepted only by the two Start... methods, which take it as an optional; the two
  // Http... methods need a real string.
  Binding::Class<HttpManager>(lua, "HarlGame.HttpManager")
      .Singleton([] { return HttpManager::instance(); })
      .Method("StartGetHttpData",
              [](HttpManager& self, const std::optional<std::string>& url, Callback luafunc) {
                // A nil function becomes a default-constructed LuaFunction, so the manager
                // receives an object in either case. A nil url is passed through as an empty
                // optional and left for the manager to deal with.
                self.StartGetHttpData(url, luafunc ? std::move(*luafunc) : Binding::LuaFunction());
              })
      .Method("HttpGetData",
              [](HttpManager& self, std::string url) {
                // `self` is given to Start as the routine's owner. The url was taken by value and
                // is moved into the routine, so it must not be read after this line.
                return Engine::Routines::Start(self.HttpGetData(std::move(url)), &self);
              })
      .Method("StartGetHttpTexture",
              [](HttpManager& self, const std::optional<std::string>& url, Callback luafunc) {
                self.StartGetHttpTexture(url, luafunc ? std::move(*luafunc) : Binding::LuaFunction());
              })
      .Method("HttpGetTexture", [](HttpManager& self, std::string url) {
        return Engine::Routines::Start(self.HttpGetTexture(std::move(url)), &self);
      });
}

}  // namespace

// The only way in from other files, since the three helpers sit in an unnamed namespace. If one of
// them throws, those after it are not run and their types stay unregistered.
void RegisterNetForLua(Binding::LuaState& lua) {
  RegisterByteBuffer(lua);
  RegisterNetManager(lua);
  RegisterHttpManager(lua);
}

}  // namespace HarlGame

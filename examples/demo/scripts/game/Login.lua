-- Logs in to the platform's account SDK and shows the login screen; the login button connects to the game
-- server and logs in with the name typed there, then the demo exchanges a few echo messages and asks how
-- many heartbeats the server has seen before it reports itself done.
local P = require("game.Protocol")
local Motion = require("game.Motion")
local LoginScreen = require("game.LoginScreen")
local ByteBuffer = HarlGame.Network.ByteBuffer

local Login = {}

local state = "idle"
local echoes = 0
local statsAt = nil
local account = nil
local playerName = nil

local function send(id, write)
  local buffer = ByteBuffer.New()
  buffer:WriteUShort(id)
  buffer:WriteByte(0)
  if write then write(buffer) end
  HarlGame.NetManager.instance:SendMessage(buffer)
end

local function readText(buffer)
  buffer.Position = 0
  return buffer:ReadUTF8()
end

local function connect()
  local address, port = HarlGame.AppConst.SocketAddress, HarlGame.AppConst.SocketPort
  print(string.format("[demo] connecting to %s:%d", address, port))
  state = "connecting"
  HarlGame.NetManager.instance:SendConnect()
end

function Login.Start()
  local sdk = HarlGame.LuaHelper.GetSdkManager()
  sdk.onLogin:AddListener(function(result)
    account = string.match(result, '"account":"(.-)"')
    print(string.format("[demo] platform login: %s (package %s)", tostring(account), sdk:GetPackageName()))
    state = "login screen"
    LoginScreen.Show(function(name)
      playerName = name
      LoginScreen.SetStatus("连接中 · Connecting…")
      connect()
    end)
  end)
  state = "platform login"
  sdk:InitSdk()
  sdk:Login()
end

function Login.OnMessage(key, buffer)
  if key == P.Connect then
    print("[demo] connected; logging in")
    send(P.CS_LOGIN, function(b) b:WriteUTF8(playerName or account or "guest") end)
  elseif key == P.SC_LOGIN then
    local result, player, greeting = buffer:ReadInt32(), buffer:ReadInt32(), buffer:ReadUTF8()
    print(string.format("[demo] login result %d, player %d: %s", result, player, greeting))
    LoginScreen.SetStatus(string.format("已登录 · Logged in as %s (player %d)", playerName, player))
    Motion.OnLogin()
    state = "echoing"
    send(P.CS_ECHO, function(b) b:WriteUTF8("echo 1") end)
  elseif key == P.SC_ECHO then
    echoes = echoes + 1
    print("[demo] echo came back: " .. buffer:ReadUTF8())
    if echoes < 3 then
      send(P.CS_ECHO, function(b) b:WriteUTF8("echo " .. (echoes + 1)) end)
    else
      state = "waiting for heartbeats"
      statsAt = Engine.Time.realtimeSinceStartup + 1.0
    end
  elseif key == P.SC_STATS then
    local heartbeats, framesIn, framesOut = buffer:ReadInt32(), buffer:ReadInt32(), buffer:ReadInt32()
    print(string.format("[demo] server saw %d heartbeats, %d frames in, %d frames out", heartbeats, framesIn, framesOut))
    state = "done"
  elseif key == P.Exception or key == P.Disconnect or key == P.ConnectFail then
    print(string.format("[demo] connection event %d: %s", key, readText(buffer)))
    state = "done"
  end
end

function Login.Update()
  if statsAt and Engine.Time.realtimeSinceStartup >= statsAt then
    statsAt = nil
    send(P.CS_STATS)
  end
end

function Login.Done()
  return state == "done"
end

return Login

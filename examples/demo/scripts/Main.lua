-- The entry module: the host loads it, calls Main.Init once, then Update and LateUpdate every frame.
local Login = require("game.Login")
local Content = require("game.Content")
local Unit = require("game.Unit")
local Version = require("game.Version")
local Motion = require("game.Motion")
local Stage = require("game.Stage")
local World = require("game.World")
local ChatLine = require("game.ChatLine")
require("game.Network")

Main = {}

local finished = false

function Main.Init()
  print("[demo] Main.Init: " .. Version)
  Stage.Start()
  World.Start()
  Content.Start()
  Motion.Start()
  Unit.Start()
  Login.Start()
  return true
end

function Main.Start()
  print("[demo] Main.Start")
end

function Main.Update()
  Login.Update()
  ChatLine.Update()
  Motion.Update()
  Stage.Update()
  World.Update()
  if not finished and Login.Done() and Content.Done() and Motion.Done() and Unit.Done() and Stage.Ready() and World.Done() then
    finished = true
    Stage.Photograph()
    print(string.format("[demo] all done after %d frames; quitting", Engine.Time.frameCount))
    Engine.Application.Quit()
  end
end

function Main.LateUpdate() end

function Main.Quit()
  print("[demo] Main.Quit")
end

function Main.Destroy()
  print("[demo] Main.Destroy")
end

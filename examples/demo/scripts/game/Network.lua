-- Every message from the game server, and the four connection events, arrive here on the main thread.
local Login = require("game.Login")

Network = {}

function Network.OnSocket(key, buffer)
  Login.OnMessage(key, buffer)
end

return Network

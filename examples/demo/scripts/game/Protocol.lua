-- Message ids of the development game server (docs/protocol.md).
return {
  Connect = 101, Exception = 102, Disconnect = 103, ConnectFail = 104,
  CS_LOGIN = 1001, SC_LOGIN = 1002,
  CS_ECHO = 1003, SC_ECHO = 1004,
  CS_STATS = 1005, SC_STATS = 1006,
}

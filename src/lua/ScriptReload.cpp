/*
 * Runs a Lua chunk that reloads the modules of one script, then turns its answer into C++ lists.
 * The chunk collects the matching names first, because adding keys to package.loaded while pairs
 * walks it is not allowed, and clears an entry before requiring it because require would otherwise
 * return the cached value. Both lists come back as joined strings, which Split takes apart. A
 * module whose OnReload raises stays reloaded and so appears in both lists.
 */
#include "lua/ScriptReload.h"

#include "binding/LuaError.h"

namespace HarlGame {

namespace {

// Runs inside the state so that the requires, the hooks and their errors stay Lua's own; the tracebacks
// are taken where the errors happen.
constexpr const char* kReloadChunk = R"(
local path = ...
local function filePath(name)  -- the host loader's rewrite of a module name
  local rewritten = name:gsub("%.", "/")
  if rewritten:sub(-4) ~= ".lua" then rewritten = rewritten .. ".lua" end
  return rewritten
end
local names = {}
for name in pairs(package.loaded) do
  if type(name) == "string" and filePath(name) == path then names[#names + 1] = name end
end
table.sort(names)
local reloaded, failures = {}, {}
for _, name in ipairs(names) do
  local old = package.loaded[name]
  package.loaded[name] = nil
  local ok, result = xpcall(require, debug.traceback, name)
  if ok then
    reloaded[#reloaded + 1] = name
    if type(result) == "table" and type(result.OnReload) == "function" then
      local hooked, hookError = xpcall(result.OnReload, debug.traceback, old)
      if not hooked then failures[#failures + 1] = name .. ": OnReload: " .. tostring(hookError) end
    end
  else
    package.loaded[name] = old
    failures[#failures + 1] = name .. ": " .. tostring(result)
  end
end
return { reloaded = table.concat(reloaded, "\n"), failures = table.concat(failures, "\n\0") }
)";

std::vector<std::string> Split(const std::string& joined, const std::string& separator) {
  std::vector<std::string> parts;
  // Without this, an empty string would give one empty part instead of none.
  if (joined.empty()) return parts;
  for (std::size_t at = 0;;) {
    const std::size_t next = joined.find(separator, at);
    parts.push_back(joined.substr(at, next == std::string::npos ? std::string::npos : next - at));
    if (next == std::string::npos) return parts;
    at = next + separator.size();
  }
}

}  // namespace

ScriptReloadResult ScriptReload::ReloadModulesOf(Binding::LuaState& lua, const std::string& scriptPath) {
  const auto outcome = lua.Load(kReloadChunk, "=script reload").Call<Binding::LuaTable>(scriptPath);
  ScriptReloadResult result;
  result.reloaded = Split(outcome.Get<std::string>("reloaded"), "\n");
  // The length is given because a plain literal would end at the zero byte; splitting at the
  // newline alone would cut a traceback into its lines.
  result.failures = Split(outcome.Get<std::string>("failures"), std::string("\n\0", 2));
  return result;
}

}  // namespace HarlGame

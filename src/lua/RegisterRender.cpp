// The renderer as the scripts see it, under "Engine": cameras and their clear flags, renderers, meshes,
// materials, shaders and their global values, textures and render textures, sprites, render settings, the
// particle system, Blit and screenshots; and go:AddComponent(T), go:GetComponent(T) and
// go:GetComponentsInChildren(T) for every component type registered here. Texture2D, Sprite, Shader and
// Material may already be registered by the asset-bundle registration (then they are extended), so this
// registration runs after it. Lists (vertices, triangles, components) cross as Lua arrays.
#include <string>
#include <vector>

#include "binding/Class.h"
#include "binding/Ref.h"
#include "engine/Errors.h"
#include "engine/GameObject.h"
#include "engine/assets/Material.h"
#include "engine/assets/Mesh.h"
#include "engine/assets/Shader.h"
#include "engine/assets/Texture2D.h"
#include "engine/render/Camera.h"
#include "engine/render/Graphics.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/RenderPipeline.h"
#include "engine/render/RenderSettings.h"
#include "engine/render/RenderTexture.h"
#include "engine/render/Renderer.h"
#include "engine/render/ScreenCapture.h"
#include "engine/render/SkinnedMeshRenderer.h"
#include "engine/render/SpriteRenderer.h"
#include "lua/RegistrationSupport.h"
#include "lua/ScriptComponents.h"
#include "lua/ScriptRegistrations.h"

namespace HarlGame {

namespace {

using Binding::Class;
using Binding::LuaTable;
using namespace Engine;

// The lookup leaves exactly one value on the Lua stack, nil for an unknown name. It is popped
// before the answer is returned, so the stack keeps its height whether the class exists or not.
bool IsRegistered(lua_State* L, const char* fullName) {
  Registration::PushRegistered(L, fullName);
  const bool found = !lua_isnil(L, -1);
  lua_pop(L, 1);
  return found;
}

// The class, made here or extended when another registration made it first.
template <class T>
Class<T> Ensure(Binding::LuaState& lua, const char* fullName) {
  // A class that exists already is only extended. Its base is not named a second time, because the
  // registration that made it has decided that; Object becomes the base only of a class made on
  // the lines below. Calling this for a class deriving from something other than Object would
  // therefore give it the wrong base whenever it is made here.
  if (IsRegistered(lua.Raw(), fullName)) return Class<T>::Extend(lua);
  Class<T> made(lua, fullName);
  // The type of made depends on T, so the template keyword is needed for the compiler to read the
  // angle bracket as an argument list and not as a comparison.
  made.template Base<Object>();
  return made;
}

// Makes an empty Lua table and returns a handle to it. The handle has to be taken while the table
// is still on top of the stack; after the pop the table is reached through the handle alone.
LuaTable NewTable(lua_State* L) {
  lua_newtable(L);
  LuaTable table = Binding::Detail::RefAccess::Table(L, -1);
  lua_pop(L, 1);
  return table;
}

// The table is pushed only to be measured and popped again. The raw length ignores a __len
// metamethod, and for an array with nil holes Lua may report any border: {a, nil, c} can count as
// 1 or as 3. Lists that reach FromTable should therefore have no gaps.
std::size_t Length(lua_State* L, const LuaTable& table) {
  table.Push(L);
  const auto length = static_cast<std::size_t>(lua_rawlen(L, -1));
  lua_pop(L, 1);
  return length;
}

// Copies a C++ list into a fresh Lua array, shifting each position by one: values[0] lands at key
// 1, values[2] at key 3. An empty vector gives an empty table, not nil. Since it is a copy, a
// script that changes the table changes nothing in the engine until it assigns the table back.
template <class T>
LuaTable ToTable(lua_State* L, const std::vector<T>& values) {
  LuaTable table = NewTable(L);
  for (std::size_t i = 0; i < values.size(); ++i) table.Set<T>(static_cast<lua_Integer>(i) + 1, values[i]);
  return table;
}

// The reverse of ToTable: keys 1 to length are read in order, so key 1 becomes element 0. The
// length is taken once before the loop, which lets the vector reserve its space in one step. Keys
// outside that range, string keys included, are ignored.
template <class T>
std::vector<T> FromTable(lua_State* L, const LuaTable& table) {
  std::vector<T> values;
  const std::size_t length = Length(L, table);
  values.reserve(length);
  for (std::size_t i = 1; i <= length; ++i) values.push_back(table.Get<T>(static_cast<lua_Integer>(i)));
  return values;
}

// Scripts count triangle corners from 0, as the engine does.
std::vector<std::uint32_t> Indices(lua_State* L, const LuaTable& table) {
  std::vector<std::uint32_t> indices;
  // The numbers are read as signed Lua integers first, so that a negative one can still be
  // recognised. Converted straight to 32 unsigned bits, -1 would turn into 4294967295 and look
  // like a real index. Only the keys of the table are shifted, not its values: {0, 1, 2} gives the
  // corners 0, 1, 2.
  for (lua_Integer index : FromTable<lua_Integer>(L, table)) {
    // One bad entry ends the whole conversion with an exception, so a caller never receives a
    // partly filled list.
    if (index < 0) throw ArgumentError("a triangle index is negative");
    indices.push_back(static_cast<std::uint32_t>(index));
  }
  return indices;
}

void RegisterValues(Binding::LuaState& lua) {
  // Rect is the one value type here that another registration may have made before; RectInt and
  // Color32 below are made without a test, so this function must run once per Lua state.
  if (!IsRegistered(lua.Raw(), "Engine.Rect")) {
    Class<Rect>(lua, "Engine.Rect")
        .StaticMethod("New",
                      [](float x, float y, float w, float h) {
                        return Rect{x, y, w, h};
                      })
        .Field("x", &Rect::x)
        .Field("y", &Rect::y)
        .Field("width", &Rect::width)
        .Field("height", &Rect::height);
  }
  Class<RectInt>(lua, "Engine.RectInt")
      .StaticMethod("New",
                    [](int x, int y, int w, int h) {
                      return RectInt{x, y, w, h};
                    })
      .Field("x", &RectInt::x)
      .Field("y", &RectInt::y)
      .Field("width", &RectInt::width)
      .Field("height", &RectInt::height);
  // The channels have getters but no setters, so a script changes a colour by building a new one
  // with New. They are handed out as int because a std::uint8_t is a character type in C++ and
  // could be taken for text instead of a number.
  Class<Color32>(lua, "Engine.Color32")
      .StaticMethod("New",
                    [](int r, int g, int b, int a) {
                      // The clamp has to come before the narrowing cast. It turns 300 into 255 and
                      // -5 into 0, where the bare cast would keep the low eight bits and yield 44
                      // and 251.
                      auto byte = [](int v) { return static_cast<std::uint8_t>(std::clamp(v, 0, 255)); };
                      return Color32{byte(r), byte(g), byte(b), byte(a)};
                    })
      .Property("r", [](const Color32& c) { return int(c.r); })
      .Property("g", [](const Color32& c) { return int(c.g); })
      .Property("b", [](const Color32& c) { return int(c.b); })
      .Property("a", [](const Color32& c) { return int(c.a); });
}

// The enums come first, then Texture, then the classes derived from it, because Base and Extend
// refer to a class that must exist by then. The raw state is kept in L because several lambdas
// capture it to build and read Lua tables; they hold the bare pointer, so they are valid only as
// long as that state.
void RegisterTextures(Binding::LuaState& lua) {
  lua_State* L = lua.Raw();
  Binding::Enum<TextureFormat>(lua, "Engine.TextureFormat")
      .Value("RGBA32", TextureFormat::RGBA32)
      .Value("RGB24", TextureFormat::RGB24)
      .Value("Alpha8", TextureFormat::Alpha8);
  Binding::Enum<FilterMode>(lua, "Engine.FilterMode")
      .Value("Point", FilterMode::Point)
      .Value("Bilinear", FilterMode::Bilinear)
      .Value("Trilinear", FilterMode::Trilinear);
  Binding::Enum<TextureWrapMode>(lua, "Engine.TextureWrapMode")
      .Value("Repeat", TextureWrapMode::Repeat)
      .Value("Clamp", TextureWrapMode::Clamp)
      .Value("Mirror", TextureWrapMode::Mirror);
  Binding::Enum<RenderTextureFormat>(lua, "Engine.RenderTextureFormat")
      .Value("ARGB32", RenderTextureFormat::ARGB32)
      .Value("R8", RenderTextureFormat::R8)
      .Value("Default", RenderTextureFormat::Default);

  // Normally the asset-bundle registration made these two; members added to Texture now reach
  // RenderTexture, while Texture2D gets its own below.
  if (!IsRegistered(L, "Engine.Texture")) {
    // This branch makes both classes, although only Engine.Texture was tested: the one name stands
    // for the pair. A registration that made Texture without Texture2D would leave the Extend of
    // Texture2D below with nothing to extend.
    Class<Texture>(lua, "Engine.Texture")
        .Base<Object>()
        .Property("name", [](const Texture& self) { return self.GetName(); })
        .Property("width", &Texture::width)
        .Property("height", &Texture::height);
    Class<Texture2D>(lua, "Engine.Texture2D").Base<Texture>();
  }
  // Runs whichever registration made the class, so the filter and wrap modes do not depend on the
  // branch above. Both are written through setters and not as bare fields.
  Class<Texture>::Extend(lua)
      .Property("filterMode", &Texture::filterMode, &Texture::SetFilterMode)
      .Property("wrapMode", &Texture::wrapMode, &Texture::SetWrapMode);

  // The shorter New leaves the pixel format to the engine's default. GetPixel and SetPixel speak
  // in Color while the texture is accessed as Color32 with eight bits a channel, so a colour read
  // back can differ slightly from the one written. GetPixels32 and SetPixels32 move whole Lua
  // arrays and copy every pixel on the way; a script that edits the array it got must hand it back
  // with SetPixels32.
  Class<Texture2D>::Extend(lua)
      .StaticMethod("New", [](int w, int h) { return Object::Create<Texture2D>("Texture2D", w, h); })
      .StaticMethod("New",
                    [](int w, int h, TextureFormat format) {
                      return Object::Create<Texture2D>("Texture2D", w, h, format);
                    })
      .Property("format", &Texture2D::format)
      .Property("filterMode", &Texture2D::filterMode, &Texture2D::SetFilterMode)
      .Property("wrapMode", &Texture2D::wrapMode, &Texture2D::SetWrapMode)
      .Property("uploadCount", &Texture2D::uploadCount)
      .Method("GetPixel", [](const Texture2D& self, int x, int y) { return ToColor(self.GetPixel(x, y)); })
      .Method("SetPixel",
              [](Texture2D& self, int x, int y, const Color& c) { self.SetPixel(x, y, ToColor32(c)); })
      .Method("GetPixels32", [L](const Texture2D& self) { return ToTable(L, self.GetPixels32()); })
      .Method("SetPixels32", [L](Texture2D& self,
                                 const LuaTable& colors) { self.SetPixels32(FromTable<Color32>(L, colors)); })
      .Method("Reinitialize", &Texture2D::Reinitialize)
      .Method("Apply", &Texture2D::Apply)
      .Method("ReadPixels",
              [](Texture2D& self, const Rect& source, int x, int y) {
                // Scripts pass a Rect of floats, the engine wants whole pixels. Each member is cut
                // towards zero on its own, not rounded: x 10.9 with width 99.9 becomes x 10 with
                // width 99.
                self.ReadPixels(RectInt{static_cast<int>(source.x), static_cast<int>(source.y),
                                        static_cast<int>(source.width), static_cast<int>(source.height)},
                                x, y);
              })
      .Method("EncodeToPNG", [](const Texture2D& self) { return self.EncodeToPNG(); });

  // Default arguments are not part of a function pointer, so each shorter form of New and
  // GetTemporary needs a lambda of its own beside the full function. New with two arguments asks
  // for a depth of 24, whereas GetTemporary with two arguments leaves the depth to the engine's
  // default, so the two short forms need not agree.
  Class<RenderTexture>(lua, "Engine.RenderTexture")
      .Base<Texture>()
      .StaticMethod("New", [](int w, int h) { return RenderTexture::Create(w, h, 24); })
      .StaticMethod("New", [](int w, int h, int depth) { return RenderTexture::Create(w, h, depth); })
      .StaticMethod("New", &RenderTexture::Create)
      .Property("depth", &RenderTexture::depth)
      .Property("format", &RenderTexture::format)
      .Method("IsCreated", &RenderTexture::IsCreated)
      .Method("Create",
              [](RenderTexture& self) {
                // To a script, Create is a method on an existing texture and maps to
                // CreateStorage; the C++ function named Create is what New calls. The result is
                // true whenever CreateStorage returns, so a script cannot learn of a failure from
                // this value.
                self.CreateStorage();
                return true;
              })
      .Method("Release", &RenderTexture::Release)
      .Method("DiscardContents", &RenderTexture::DiscardContents)
      .StaticProperty("active", &RenderTexture::active, &RenderTexture::SetActive)
      .StaticMethod("GetTemporary", [](int w, int h) { return RenderTexture::GetTemporary(w, h); })
      .StaticMethod("GetTemporary",
                    [](int w, int h, int depth) { return RenderTexture::GetTemporary(w, h, depth); })
      .StaticMethod("GetTemporary", &RenderTexture::GetTemporary)
      .StaticMethod("ReleaseTemporary", &RenderTexture::ReleaseTemporary);

  // The three-argument Create leaves the remaining parameters to the engine's defaults, the full
  // function takes them all. The getters for rect and pivot are lambdas, which return by value
  // when no return type is written, so scripts receive copies of them.
  Ensure<Sprite>(lua, "Engine.Sprite")
      .StaticMethod("Create", [](Texture2D* texture, const Rect& rect,
                                 const glm::vec2& pivot) { return Sprite::Create(texture, rect, pivot); })
      .StaticMethod("Create", &Sprite::Create)
      .Property("rect", [](const Sprite& self) { return self.rect(); })
      .Property("pivot", [](const Sprite& self) { return self.pivot(); })
      .Property("pixelsPerUnit", &Sprite::pixelsPerUnit);
}

void RegisterShading(Binding::LuaState& lua) {
  // SetGlobalTexture is entered twice under one name, once for each concrete texture type, and
  // both entries forward to the engine's function of that name. PropertyToID is bound for scripts,
  // but the setters for global values here are called by name.
  Ensure<Shader>(lua, "Engine.Shader")
      .StaticMethod("Find", &Shader::Find)
      .StaticMethod("PropertyToID", &Shader::PropertyToID)
      .Property("isSupported", &Shader::isSupported)
      .Property("passCount", &Shader::passCount)
      .Property("renderQueue", &Shader::renderQueue)
      .StaticMethod("SetGlobalFloat", &Shader::SetGlobalFloat)
      .StaticMethod("SetGlobalVector", &Shader::SetGlobalVector)
      .StaticMethod("SetGlobalColor", &Shader::SetGlobalColor)
      .StaticMethod("SetGlobalTexture",
                    [](std::string_view name, Texture2D* t) { Shader::SetGlobalTexture(name, t); })
      .StaticMethod("SetGlobalTexture",
                    [](std::string_view name, RenderTexture* t) { Shader::SetGlobalTexture(name, t); })
      .StaticMethod("GetGlobalFloat", &Shader::GetGlobalFloat)
      .StaticMethod("GetGlobalVector", &Shader::GetGlobalVector)
      .StaticMethod("GetGlobalColor", &Shader::GetGlobalColor)
      .StaticMethod("GetGlobalTexture", &Shader::GetGlobalTexture);

  // New has two meanings, told apart by the argument: a Shader starts a new material, a Material
  // is copied. Colour and main texture are set through lambdas because these select one overload
  // of the setter; SetTexture likewise has one entry for each texture type.
  Ensure<Material>(lua, "Engine.Material")
      .StaticMethod("New", [](Shader* shader) { return Material::Create(shader); })
      .StaticMethod("New",
                    [](const Material* source) {
                      // The test must come before the dereference in the next line, since the
                      // copying Create takes a material and not a pointer. The Shader form above
                      // passes its pointer on untested.
                      if (source == nullptr) throw ArgumentError("Material.New: the source material is null");
                      return Material::Create(*source);
                    })
      .Property("shader", &Material::shader, &Material::SetShader)
      .Property("passCount", &Material::passCount)
      .Property("renderQueue", &Material::renderQueue, &Material::SetRenderQueue)
      .Property("color", &Material::color, [](Material& self, const Color& c) { self.SetColor(c); })
      .Property("mainTexture", &Material::mainTexture,
                [](Material& self, Texture2D* t) { self.SetMainTexture(t); })
      .Method("HasProperty", &Material::HasProperty)
      .Method("GetFloat", &Material::GetFloat)
      .Method("SetFloat", &Material::SetFloat)
      .Method("GetColor", [](const Material& self, std::string_view name) { return self.GetColor(name); })
      .Method("SetColor",
              [](Material& self, std::string_view name, const Color& c) { self.SetColor(name, c); })
      .Method("GetVector", &Material::GetVector)
      .Method("SetVector", &Material::SetVector)
      .Method("GetTexture", &Material::GetTexture)
      .Method("SetTexture",
              [](Material& self, std::string_view name, Texture2D* t) { self.SetTexture(name, t); })
      .Method("SetTexture",
              [](Material& self, std::string_view name, RenderTexture* t) { self.SetTexture(name, t); });

  // These are bound as static fields, so a script writes straight into the engine's global values
  // with no setter in between. The setting holds for the whole renderer, not for one camera.
  Class<RenderSettings>(lua, "Engine.RenderSettings")
      .StaticField("ambientLight", &RenderSettings::ambientLight)
      .StaticField("fog", &RenderSettings::fog)
      .StaticField("fogColor", &RenderSettings::fogColor)
      .StaticField("fogDensity", &RenderSettings::fogDensity);

  // The three forms of Blit differ in how many arguments they need. The two shorter lambdas fill
  // in the engine's defaults, which a pointer to the full function would lose.
  Class<Graphics>(lua, "Engine.Graphics")
      .StaticMethod("Blit", [](const Texture* s, RenderTexture* d) { Graphics::Blit(s, d); })
      .StaticMethod("Blit",
                    [](const Texture* s, RenderTexture* d, const Material* m) { Graphics::Blit(s, d, m); })
      .StaticMethod("Blit", &Graphics::Blit);

  Class<ScreenCapture>(lua, "Engine.ScreenCapture")
      .StaticMethod("CaptureScreenshot", &ScreenCapture::CaptureScreenshot)
      .StaticMethod("CaptureScreenshotAsTexture", &ScreenCapture::CaptureScreenshotAsTexture);
}

void RegisterMesh(Binding::LuaState& lua) {
  lua_State* L = lua.Raw();
  // Every list property works on copies in both directions. Writing mesh.vertices[1] = v changes
  // only a temporary table; a script has to take the table, edit it and assign it back whole.
  // Reading such a property inside a loop copies the full list on each pass, so scripts should
  // keep it in a local.
  Class<Mesh>(lua, "Engine.Mesh")
      .Base<Object>()
      .StaticMethod("New", [] { return Mesh::Create(); })
      .Property("vertexCount", [](const Mesh& self) { return static_cast<int>(self.vertices().size()); })
      .Property(
          "vertices", [L](const Mesh& self) { return ToTable(L, self.vertices()); },
          [L](Mesh& self, const LuaTable& t) { self.SetVertices(FromTable<glm::vec3>(L, t)); })
      .Property(
          "normals", [L](const Mesh& self) { return ToTable(L, self.normals()); },
          [L](Mesh& self, const LuaTable& t) { self.SetNormals(FromTable<glm::vec3>(L, t)); })
      .Property(
          "uv", [L](const Mesh& self) { return ToTable(L, self.uv()); },
          [L](Mesh& self, const LuaTable& t) { self.SetUV(FromTable<glm::vec2>(L, t)); })
      .Property(
          "colors", [L](const Mesh& self) { return ToTable(L, self.colors()); },
          [L](Mesh& self, const LuaTable& t) { self.SetColors(FromTable<Color>(L, t)); })
      .Property(
          "triangles",
          [L](const Mesh& self) {
            // The corners are widened from 32 unsigned bits to Lua's integer type before ToTable
            // writes them, so large indices stay positive. Their values still count from 0,
            // although the table's keys count from 1.
            std::vector<lua_Integer> all;
            for (std::uint32_t i : self.triangles()) all.push_back(i);
            return ToTable(L, all);
          },
          [L](Mesh& self, const LuaTable& t) {
            // Assigning triangles replaces the whole layout. The count goes to one first, so that
            // the list put into submesh 0 is not left beside older submeshes: a mesh with three
            // submeshes ends up with one. To fill several, a script sets subMeshCount and then
            // calls SetTriangles for each.
            self.SetSubMeshCount(1);
            self.SetTriangles(Indices(L, t), 0);
          })
      .Property("subMeshCount", &Mesh::subMeshCount, &Mesh::SetSubMeshCount)
      .Property("bounds",
                [](const Mesh& self) { return Bounds::FromMinMax(self.boundsMin(), self.boundsMax()); })
      .Method("SetTriangles",
              [L](Mesh& self, const LuaTable& t, int subMesh) { self.SetTriangles(Indices(L, t), subMesh); })
      .Method("GetTriangles",
              [L](const Mesh& self, int subMesh) {
                // Same widening as for the triangles property, but for one submesh, which is
                // numbered from 0.
                std::vector<lua_Integer> list;
                for (std::uint32_t i : self.GetTriangles(subMesh)) list.push_back(i);
                return ToTable(L, list);
              })
      .Method("RecalculateNormals", &Mesh::RecalculateNormals)
      .Method("RecalculateBounds", &Mesh::RecalculateBounds)
      .Method("Clear", &Mesh::Clear);
}

void RegisterComponents(Binding::LuaState& lua) {
  lua_State* L = lua.Raw();
  // Color and SolidColor are two names for the same value, so a script may use either and the
  // camera sees no difference.
  Binding::Enum<CameraClearFlags>(lua, "Engine.CameraClearFlags")
      .Value("Skybox", CameraClearFlags::Skybox)
      .Value("SolidColor", CameraClearFlags::SolidColor)
      .Value("Color", CameraClearFlags::SolidColor)
      .Value("Depth", CameraClearFlags::Depth)
      .Value("Nothing", CameraClearFlags::Nothing);

  // main and the camera count have getters only, so a script cannot appoint the main camera by
  // assignment. Most settings are bare fields that take effect when the camera next reads them;
  // targetTexture goes through its setter.
  Class<Camera>(lua, "Engine.Camera")
      .Base<Behaviour>()
      .StaticProperty("main", &Camera::main)
      .StaticProperty("allCamerasCount", &Camera::allCamerasCount)
      .Field("fieldOfView", &Camera::fieldOfView)
      .Field("nearClipPlane", &Camera::nearClipPlane)
      .Field("farClipPlane", &Camera::farClipPlane)
      .Field("orthographic", &Camera::orthographic)
      .Field("orthographicSize", &Camera::orthographicSize)
      .Field("clearFlags", &Camera::clearFlags)
      .Field("backgroundColor", &Camera::backgroundColor)
      .Field("cullingMask", &Camera::cullingMask)
      .Field("depth", &Camera::depth)
      .Field("rect", &Camera::rect)
      .Property("targetTexture", &Camera::targetTexture, &Camera::SetTargetTexture)
      .Property("pixelWidth", &Camera::pixelWidth)
      .Property("pixelHeight", &Camera::pixelHeight)
      .Property("aspect", &Camera::aspect)
      .Method("WorldToScreenPoint", &Camera::WorldToScreenPoint)
      .Method("ScreenToWorldPoint", &Camera::ScreenToWorldPoint)
      .Method("WorldToViewportPoint", &Camera::WorldToViewportPoint)
      .Method("ViewportToWorldPoint", &Camera::ViewportToWorldPoint)
      .Method("ScreenToViewportPoint", &Camera::ScreenToViewportPoint)
      .Method("ViewportToScreenPoint", &Camera::ViewportToScreenPoint)
      .Method("ScreenPointToRay", &Camera::ScreenPointToRay)
      .Method("ViewportPointToRay", &Camera::ViewportPointToRay)
      .Method("Render", &Camera::Render);

  // Stands before the classes that name it as their base. The getter of material takes the
  // renderer as non-const, so a maintainer should expect that reading it may change the renderer,
  // unlike sharedMaterial. Writing either one calls the same setter.
  Class<Renderer>(lua, "Engine.Renderer")
      .Base<Behaviour>()
      .Property("sharedMaterial", &Renderer::sharedMaterial, &Renderer::SetSharedMaterial)
      .Property(
          "material", [](Renderer& self) { return self.material(); }, &Renderer::SetSharedMaterial)
      .Property(
          "sharedMaterials",
          [L](const Renderer& self) {
            // The renderer keeps handles, so each is unwrapped to a plain pointer before the list
            // crosses to Lua. Slot 0 of the renderer is key 1 in the table, and assigning the
            // property replaces the full list.
            std::vector<Material*> list;
            for (const auto& m : self.sharedMaterials()) list.push_back(m.Get());
            return ToTable(L, list);
          },
          [L](Renderer& self, const LuaTable& t) { self.SetSharedMaterials(FromTable<Material*>(L, t)); })
      .Field("sortingOrder", &Renderer::sortingOrder)
      .Field("sortingLayerID", &Renderer::sortingLayerID);

  // Follows the pattern of the renderer's materials: mesh is read through a non-const filter,
  // sharedMesh is not, and both are written with SetSharedMesh.
  Class<MeshFilter>(lua, "Engine.MeshFilter")
      .Base<Component>()
      .Property("sharedMesh", &MeshFilter::sharedMesh, &MeshFilter::SetSharedMesh)
      .Property(
          "mesh", [](MeshFilter& self) { return self.mesh(); }, &MeshFilter::SetSharedMesh);
  // Adds no members of its own; materials and sorting come from Renderer. The class is still
  // needed so that scripts can name the type.
  Class<MeshRenderer>(lua, "Engine.MeshRenderer").Base<Renderer>();
  Class<SpriteRenderer>(lua, "Engine.SpriteRenderer")
      .Base<Renderer>()
      .Property("sprite", &SpriteRenderer::sprite, &SpriteRenderer::SetSprite)
      .Field("color", &SpriteRenderer::color)
      .Field("flipX", &SpriteRenderer::flipX)
      .Field("flipY", &SpriteRenderer::flipY);
  Class<SkinnedMeshRenderer>(lua, "Engine.SkinnedMeshRenderer")
      .Base<Renderer>()
      .Property("sharedMesh", &SkinnedMeshRenderer::sharedMesh, &SkinnedMeshRenderer::SetSharedMesh)
      .Property(
          "rootBone", [](const SkinnedMeshRenderer& self) { return self.rootBone.Get(); },
          [](SkinnedMeshRenderer& self, Transform* bone) { self.rootBone = bone; })
      .Method("SetBones", [](SkinnedMeshRenderer& self, const LuaTable& bones) {
        // The old bones are dropped first, so the call replaces the list and an empty table clears
        // it.
        self.bones.clear();
        // The table's length is not asked for; reading stops at the first entry that comes back
        // null. {a, b, nil, c} therefore gives two bones, and the order of the table is kept.
        for (lua_Integer i = 1;; ++i) {
          Transform* bone = bones.Get<Transform*>(i);
          if (bone == nullptr) break;
          self.bones.emplace_back(bone);
        }
      });
  // Its base is Renderer, so material and sorting are set on the particle system itself and not on
  // a second component.
  Class<ParticleSystem>(lua, "Engine.ParticleSystem")
      .Base<Renderer>()
      .Field("duration", &ParticleSystem::duration)
      .Field("loop", &ParticleSystem::loop)
      .Field("playOnAwake", &ParticleSystem::playOnAwake)
      .Field("startLifetime", &ParticleSystem::startLifetime)
      .Field("startSpeed", &ParticleSystem::startSpeed)
      .Field("startSize", &ParticleSystem::startSize)
      .Field("endSize", &ParticleSystem::endSize)
      .Field("startColor", &ParticleSystem::startColor)
      .Field("endColor", &ParticleSystem::endColor)
      .Field("rateOverTime", &ParticleSystem::rateOverTime)
      .Field("coneAngle", &ParticleSystem::coneAngle)
      .Field("gravityModifier", &ParticleSystem::gravityModifier)
      .Field("maxParticles", &ParticleSystem::maxParticles)
      .Method("AddBurst",
              [](ParticleSystem& self, float time, int count) {
                // Each call appends. Two calls with the same time leave two bursts rather than
                // replacing the first.
                self.bursts.push_back({time, count});
              })
      .Method("Play", &ParticleSystem::Play)
      .Method("Stop", &ParticleSystem::Stop)
      .Method("Clear", &ParticleSystem::Clear)
      .Method("Emit", &ParticleSystem::Emit)
      .Method("Simulate", &ParticleSystem::Simulate)
      .Property("isPlaying", &ParticleSystem::isPlaying)
      .Property("isStopped", &ParticleSystem::isStopped)
      .Property("particleCount", &ParticleSystem::particleCount);

  // Camera.main looks for the tag "MainCamera".
  Class<GameObject>::Extend(lua)
      .Property("tag", &GameObject::tag, &GameObject::SetTag)
      .Method("CompareTag", &GameObject::CompareTag);

  // Each string repeats the full name its class was registered under, and must follow when that
  // name changes. A new component type needs both its class above and its line here.
  ScriptComponents::Add<Camera>("Engine.Camera");
  ScriptComponents::Add<MeshFilter>("Engine.MeshFilter");
  ScriptComponents::Add<MeshRenderer>("Engine.MeshRenderer");
  ScriptComponents::Add<SpriteRenderer>("Engine.SpriteRenderer");
  ScriptComponents::Add<SkinnedMeshRenderer>("Engine.SkinnedMeshRenderer");
  ScriptComponents::Add<ParticleSystem>("Engine.ParticleSystem");
  // Renderer is the common base of four types listed above, and is entered with AddQuery where
  // they use Add.
  ScriptComponents::AddQuery<Renderer>("Engine.Renderer");
  // Comes after the entries it is to cover. RegisterUI adds its own types later and calls Register
  // again, so this runs more than once for a Lua state.
  ScriptComponents::Register(lua);
}

}  // namespace

// Object, Component, Behaviour and GameObject are used here as bases or extended but are not made
// here, so they have to be registered before this is called.
void RegisterRender(Binding::LuaState& lua) {
  RegisterValues(lua);
  RegisterTextures(lua);
  RegisterShading(lua);
  RegisterMesh(lua);
  RegisterComponents(lua);
}

}  // namespace HarlGame

#pragma once
// Load operations: what every asynchronous load of the bundle manager hands out. The caller polls IsDone /
// isDone (or awaits the operation in a routine: anything with IsDone() is awaitable), reads progress, and
// once done reads the result: asset() of the typed families, GetAsset<T>() of the generic one.
//
// The bundle manager keeps the operations that still need their per-frame step and calls Update on them
// once per frame; Update returning false takes an operation out of that list (the caller may go on
// polling it). Nothing but the bundle manager calls Update.
//
// Ownership: operations are shared; the manager's list and each caller hold a std::shared_ptr. The engine
// objects an operation hands out belong to the engine: they are returned as handles, which turn null once
// the object is destroyed (its bundle closed with destruction of its objects, or unused assets cleared).
//
// Thread rules: main thread only.
#include <memory>

#include "assets/LuaStringBuffer.h"
#include "engine/Object.h"
#include "engine/assets/AudioClip.h"
#include "engine/assets/GameObjectTemplate.h"
#include "engine/assets/Shader.h"
#include "engine/assets/Texture2D.h"

namespace HarlGame::AssetBundles {

class AssetBundleLoadOperation {
 public:
  AssetBundleLoadOperation() = default;
  AssetBundleLoadOperation(const AssetBundleLoadOperation&) = delete;
  AssetBundleLoadOperation& operator=(const AssetBundleLoadOperation&) = delete;
  virtual ~AssetBundleLoadOperation() = default;

  // The enumerator view: one step reports whether there is more to wait for.
  virtual bool MoveNext() { return !IsDone(); }
  virtual Engine::Object* Current() { return nullptr; }
  virtual void Reset() {}

  // The operation's own per-frame step, called by the bundle manager: true keeps it in the manager's list.
  virtual bool Update() = 0;
  // Not const: a failed operation reports its error on every poll, a simulated one counts its polls.
  virtual bool IsDone() = 0;
  bool isDone() { return IsDone(); }
  virtual float progress() = 0;
  // Whether a routine waiting for it may poll it between frames (engine/Routine.h): not one that counts
  // its polls.
  virtual bool PollableBetweenFrames() const { return false; }
};

// The generic asset load: the result is read as the type the caller asks for.
class AssetBundleLoadAssetOperation : public AssetBundleLoadOperation {
 public:
  // The loaded object if it is a T; null before the load is done or when it is of another type.
  template <class T>
  Engine::Handle<T> GetAsset() {
    return Engine::Handle<T>(dynamic_cast<T*>(GetAssetObject()));
  }

 protected:
  // The loaded object, whatever its type; null before the load is done.
  virtual Engine::Object* GetAssetObject() = 0;
};

class AssetBundleLoadGameObjectOperationBase : public AssetBundleLoadOperation {
 public:
  virtual Engine::Handle<Engine::GameObjectTemplate> asset() = 0;
};

class AssetBundleLoadSpriteOperationBase : public AssetBundleLoadOperation {
 public:
  virtual Engine::Handle<Engine::Sprite> asset() = 0;
};

class AssetBundleLoadTextAssetOperationBase : public AssetBundleLoadOperation {
 public:
  virtual std::shared_ptr<LuaStringBuffer> asset() = 0;
};

class AssetBundleLoadAudioClipOperationBase : public AssetBundleLoadOperation {
 public:
  virtual Engine::Handle<Engine::AudioClip> asset() = 0;
};

class AssetBundleLoadShaderOperationBase : public AssetBundleLoadOperation {
 public:
  virtual Engine::Handle<Engine::Shader> asset() = 0;
};

}  // namespace HarlGame::AssetBundles

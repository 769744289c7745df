#pragma once
// An object that an ObjectPool hands out and takes back.
namespace HarlGame::Core {

class IPoolObject {
 public:
  virtual ~IPoolObject() = default;
  // Called each time the object leaves the pool, new or reused.
  virtual void InitFromPool() = 0;
  // Called when the object is given back to the pool.
  virtual void Destroy() = 0;
};

}  // namespace HarlGame::Core

/*
 * Starts the simulated level's scene load in the constructor, so the request exists before the
 * first poll; the bundle name is ignored.
 */
#include "assets/AssetBundleLoadSimulateOperations.h"

namespace HarlGame::AssetBundles {

AssetBundleLoadLevelSimulationOperation::AssetBundleLoadLevelSimulationOperation(
    const std::string& /*assetBundleName*/, std::string levelName, bool isAdditive)
    : m_Operation(SceneRequest::Load(std::move(levelName), isAdditive ? Engine::LoadSceneMode::Additive
                                                                      : Engine::LoadSceneMode::Single)) {}

}  // namespace HarlGame::AssetBundles

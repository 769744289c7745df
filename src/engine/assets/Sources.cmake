# Bundle files, the asset types and their loading: part of the engine target.
target_sources(harl_engine PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/Asset.cpp
  ${CMAKE_CURRENT_LIST_DIR}/AssetBundle.cpp
  ${CMAKE_CURRENT_LIST_DIR}/AssetBundleManifest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/AssetPayloads.cpp
  ${CMAKE_CURRENT_LIST_DIR}/AssetType.cpp
  ${CMAKE_CURRENT_LIST_DIR}/AudioClip.cpp
  ${CMAKE_CURRENT_LIST_DIR}/BackgroundWorker.cpp
  ${CMAKE_CURRENT_LIST_DIR}/BehaviourTreeAsset.cpp
  ${CMAKE_CURRENT_LIST_DIR}/BundleContent.cpp
  ${CMAKE_CURRENT_LIST_DIR}/BundleFormat.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ComponentTypes.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Font.cpp
  ${CMAKE_CURRENT_LIST_DIR}/GameObjectTemplate.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Hash128.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MappedFile.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Material.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Md5.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Shader.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Texture2D.cpp
)
# stb's implementation lives in libstb itself; fmt formats the load errors; libcrypto computes MD5.
target_link_libraries(harl_engine PRIVATE PkgConfig::STB fmt::fmt OpenSSL::Crypto)

# The UI elements the host's own panels use (text, slider, button): part of the engine target.
target_sources(harl_engine PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/Button.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Slider.cpp
)

#pragma once
// The UI components that stored object trees (UI templates built from .ui sources, scene-object templates,
// scenes) can name, registered with Engine::ComponentTypes under these names:
//   RectTransform     anchorMin, anchorMax, pivot, sizeDelta, anchoredPosition ([x, y] each)
//   Canvas            renderMode (ScreenSpaceOverlay, ScreenSpaceCamera, WorldSpace), sortingOrder,
//                     overrideSorting, planeDistance
//   CanvasScaler      uiScaleMode (ConstantPixelSize, ScaleWithScreenSize, ConstantPhysicalSize),
//                     referenceResolution, screenMatchMode (MatchWidthOrHeight, Expand, Shrink),
//                     matchWidthOrHeight, scaleFactor
//   GraphicRaycaster, RectMask2D   no properties;   Mask   showMaskGraphic
//   Image             color [r, g, b, a], raycastTarget, type (Simple, Sliced, Tiled, Filled), fillMethod
//                     (Horizontal, Vertical, Radial90, Radial180, Radial360), fillAmount, fillOrigin,
//                     fillClockwise, preserveAspect
//   Text              color, raycastTarget, text, fontSize, fontStyle (Normal, Bold, Italic, BoldAndItalic),
//                     alignment (UpperLeft … LowerRight), lineSpacing, supportRichText, horizontalOverflow
//                     (Wrap, Overflow), verticalOverflow (Truncate, Overflow), resizeTextForBestFit,
//                     resizeTextMinSize, resizeTextMaxSize
//   Button            interactable, colors {normalColor, highlightedColor, pressedColor, selectedColor,
//                     disabledColor, colorMultiplier, fadeDuration}
//   InputField        as Button, and textComponent, placeholder (paths of objects below the field), text,
//                     characterLimit, contentType (Standard … Pin), lineType (SingleLine, MultiLineSubmit,
//                     MultiLineNewline), readOnly, caretBlinkRate, caretWidth, caretColor, selectionColor
// Values are the stored property texts: strings as they are, everything else in JSON. An unknown property or
// a value of the wrong form fails the component (ComponentTypes reports it and skips it). Main thread only.
namespace Engine::UI {

// Registers the factories; calling it again changes nothing.
void RegisterComponentTypes();

}  // namespace Engine::UI

# The program's own widgets: number and colour edits, sliders, buttons, masked and time edits,
# drawn combo, grid, colour scheme, small dialogs.
set(VYX_CONTROLS_DIR ${CMAKE_CURRENT_LIST_DIR})
set(VYX_CONTROLS_SOURCES
  ControlNotify.cpp ControlNotify.h
  NumFormat.cpp NumFormat.h
  ColorEdit.cpp ColorEdit.h
  NumEdit.cpp NumEdit.h
  FieldBytes.cpp FieldBytes.h
  MyGridCtrl.cpp MyGridCtrl.h
  ButtonST.cpp ButtonST.h
  MaskEdit.cpp MaskEdit.h
  DrawC.h ODrawCombo.cpp ODrawCombo.h
  Sliders.cpp Sliders.h
  ProgressDlg.cpp ProgressDlg.h
  SmallDialogs.cpp SmallDialogs.h
  PathDialog.cpp PathDialog.h
  PrintDialogService.cpp PrintDialogService.h
  ColourScheme.cpp ColourScheme.h
  PeakMeter.cpp PeakMeter.h
)
list(TRANSFORM VYX_CONTROLS_SOURCES PREPEND ${VYX_CONTROLS_DIR}/)
add_library(vyx_controls STATIC ${VYX_CONTROLS_SOURCES})
target_include_directories(vyx_controls PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(vyx_controls PUBLIC vyx_dialogbase vyx_shared vyx_platform vyx_resources Qt6::Core Qt6::Gui
                      Qt6::Widgets Qt6::PrintSupport)

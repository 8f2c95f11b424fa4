# The layers of the program and what each may link and include. docs/ARCHITECTURE.md
# explains them; the test layer_map (cmake/CheckLayers.cmake) checks every
# library against this table on each run of the tests.
#
# Every library made with app_library belongs to exactly one layer. The engine
# layers (platform, engine) are built without Qt Widgets; a library of theirs
# that includes a widget header or links a widget module fails the check.

# Our stand-ins for the original platform that hold no window.
set(APP_LAYER_platform
  plat_base plat_rtl plat_cn plat_fs plat_dataset plat_db plat_os plat_net plat_img plat_export plat_sheet
  plat_archive)
# The program's own engine: globals, queries, rights, logs, settings, the save
# engine, the data files, the book's life and the statements of the reports.
set(APP_LAYER_engine core settings data_core book records report_statements)
# Platform stand-ins that are widgets: prompts, workers and tabs, the grid, the
# report engine with its preview and designer, the chart.
set(APP_LAYER_widgets plat_ui plat_grid plat_report plat_chart)
# What every window shares: the data module, the common list and editor
# windows, the login and start-up, the main window and its form registry.
set(APP_LAYER_ui datamodule ui_common app shell)
# The windows of the program, one library per subsystem.
set(APP_LAYER_windows tools bills basedata reports printing backup attachments)

set(APP_LAYERS platform engine widgets ui windows)

# The layers a layer may link and include (its own always included).
set(APP_LAYER_ALLOWS_platform platform)
set(APP_LAYER_ALLOWS_engine platform engine)
set(APP_LAYER_ALLOWS_widgets platform widgets)
set(APP_LAYER_ALLOWS_ui platform engine widgets ui)
set(APP_LAYER_ALLOWS_windows platform engine widgets ui windows)

# The layers built without Qt Widgets.
set(APP_LAYERS_WITHOUT_WIDGETS platform engine)
# The Qt modules that are widgets: only the other layers link them.
set(APP_WIDGET_MODULES Widgets PrintSupport Charts PdfWidgets MultimediaWidgets)

# Links and includes across the layers that are known and not yet mended, each
# "<library> <library or Qt module it reaches>", each named in
# docs/ARCHITECTURE.md. Empty: every library keeps to its layer.
set(APP_LAYER_EXCEPTIONS)

# The circles of files that still include each other (a file pair X.h and
# X.cpp counting as one; each named by its files without the ending, joined
# by "+"): a factory header that names what it makes, a window and the page
# it opens. Everywhere else the files use each other one way only, as the
# libraries do: a new circle is named even in a library that holds one of
# these, and the check names a circle here that is no longer one.
set(APP_FILE_CIRCLES_KEPT
  backup/BackupArchive+backup/BackupTarget
  bills/BillSaveRequest+bills/DocumentSaveRun
  platform/dataset/Field+platform/dataset/MemTable+platform/dataset/MemTableData
  platform/grid/BandHeaderView+platform/grid/CellDelegate+platform/grid/CellHeights+platform/grid/DataControllerFacade+platform/grid/DataGrid+platform/grid/FooterBar+platform/grid/GridLook+platform/grid/GridSnapshot+platform/grid/GridStyles+platform/grid/GridView+platform/grid/IndicatorDelegate
  platform/os/DBusIdleSource+platform/os/EventFilterIdleSource+platform/os/IdleSource+platform/os/X11IdleSource
  platform/report/DesignerDialog+platform/report/DesignerItems+platform/report/PreviewDialog+platform/report/PropertyPanel+platform/report/ReportPreparer+platform/report/TemplateFile+platform/report/TfrxBand+platform/report/TfrxComponent+platform/report/TfrxMemoView+platform/report/TfrxPage+platform/report/TfrxReport+platform/report/TfrxViews
  platform/sheet/SheetSource+platform/sheet/XlsSheetSource+platform/sheet/XlsxSheetSource
  platform/ui/OverlayInputFilter+platform/ui/WaitOverlay
  platform/ui/Prompts+platform/ui/QtPrompts
  printing/PictureExport+printing/TFrm_Clt_FrxExport1
  shell/TFrm_Main+shell/TFrm_XT_Welcome
)

# The layer of library <name> into <out>; empty when it has none.
function(app_layer_of name out)
  set(_layer)
  foreach(_l ${APP_LAYERS})
    if(name IN_LIST APP_LAYER_${_l})
      set(_layer ${_l})
    endif()
  endforeach()
  set(${out} ${_layer} PARENT_SCOPE)
endfunction()

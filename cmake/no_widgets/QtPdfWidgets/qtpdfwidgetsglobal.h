// Found before Qt's own header by the libraries of the platform and engine
// layers (see _app_no_widget_headers in cmake/AppTargets.cmake): every header
// of a widget module includes its module's global header.
#error "a library of a layer without widgets includes a widget header (docs/ARCHITECTURE.md, Layers)"

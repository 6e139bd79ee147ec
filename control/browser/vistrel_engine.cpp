// The control's engine library's own translation unit: the library is the archives of
// the engine, of HTTP and of the child-process holder linked whole (see CMakeLists.txt).

// The shared runtime's own translation unit: the library is the stand-ins' archives
// linked whole (see CMakeLists.txt).

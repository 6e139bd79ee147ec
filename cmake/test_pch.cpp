// The object that carries the test programs' shared precompiled header
// (cmake/ProjectTargets.cmake).

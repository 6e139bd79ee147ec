// A small shared object for the version-text test; some builds add a version record.
int version_fixture_marker() {
  return 1;
}

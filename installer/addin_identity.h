// Who the add-in is, as its library declares itself to Revit: set here and nowhere else.
#pragma once

// The add-in's client identifier, lower case in the 8-4-4-4-12 form.
inline constexpr char kAddinClientId[] = "7c3e9a52-1d4b-4f8e-a6c0-5b2d8e1f9a47";
// The makers' web host (a host name, no scheme), named in the vendor description.
inline constexpr char kMakersWebHost[] = "www.tessalane.com";

# Compiler settings shared by every target of the project.
option(ATELION_WERROR "Treat warnings as errors" OFF)
option(ATELION_SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)

add_library(atelion_options INTERFACE)
target_compile_options(atelion_options INTERFACE -Wall -Wextra -Wshadow -Wnon-virtual-dtor)
if(ATELION_WERROR)
  target_compile_options(atelion_options INTERFACE -Werror)
endif()
if(ATELION_SANITIZE)
  target_compile_options(atelion_options INTERFACE
    -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  target_link_options(atelion_options INTERFACE -fsanitize=address,undefined)
endif()

# Run first at install time: the installation writes its prefix into desktop
# entries, D-Bus service files and a systemd unit, whose command lines give
# meaning to quotes, backslashes, $, %, ; and other marks, and which need an
# absolute path. Such a prefix is refused before anything is installed.
if(NOT IS_ABSOLUTE "${CMAKE_INSTALL_PREFIX}")
  message(FATAL_ERROR "The install prefix \"${CMAKE_INSTALL_PREFIX}\" is not an absolute path.")
endif()
if(CMAKE_INSTALL_PREFIX MATCHES "[\"'`\\$%;&|<>()*?#~!\t\n\r]")
  message(FATAL_ERROR "The install prefix \"${CMAKE_INSTALL_PREFIX}\" holds characters that desktop entries, D-Bus service files and systemd units cannot name safely (quotes, backslashes, $ % ; & | < > ( ) * ? # ~ ! or line breaks).")
endif()

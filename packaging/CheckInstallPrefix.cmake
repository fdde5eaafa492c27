# Run first at install time: the installation writes its prefix into desktop
# entries, D-Bus service files and a systemd unit, whose command lines give
# meaning to quotes, $, %, ; and other marks. A prefix holding such a mark is
# refused before anything is installed.
if(CMAKE_INSTALL_PREFIX MATCHES "[^-A-Za-z0-9 ._/+,=@:]")
  message(FATAL_ERROR "The install prefix \"${CMAKE_INSTALL_PREFIX}\" holds characters that desktop entries, D-Bus service files and systemd units cannot name safely: use letters, digits, spaces and . _ / + , = @ : -")
endif()

# The client's Windows side runs inside the test program as it runs in
# QVR20.exe: the same library, with the shipped client's version text. The
# update cycle is among it (client_ipv6_test.cpp): Wine cannot stage an
# interface list with global IPv6 addresses, so those tests hand the cycle a
# list of their own through its InterfaceReader.
target_link_libraries(win32_tests PRIVATE qvr_client_windows qvr_client_version)

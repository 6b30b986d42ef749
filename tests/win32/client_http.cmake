# The client's transport (client/windows/http.cpp, in qvr_client_windows) is
# tested in-process against a canned answer: what a server's headers become,
# and that a redirect is reported rather than followed.
target_link_libraries(win32_tests PRIVATE ws2_32)

// <windows.h> turns some names into macros that pick the A or W function
// (MessageBox, DeleteFile, CreateDirectory...). Our interfaces use those
// names for members, so every header of ours undefines them: each
// translation unit then sees the same member names whether or not it
// included <windows.h> first. Deliberately without an include guard.
#undef MessageBox
#undef DeleteFile
#undef CreateDirectory
#undef RemoveDirectory
#undef CreateService
#undef OpenService
#undef GetCurrentDirectory
#undef FindResource
#undef CopyFile
#undef MoveFile

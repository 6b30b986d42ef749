// Every control of the toolkit.
#pragma once

#include "toolkit/control.h"
#include "toolkit/folder_edit.h"
#include "toolkit/form.h"
#include "toolkit/page_control.h"
#include "toolkit/simple_controls.h"

// Resource and control numbers shared by client.rc and the code.
#pragma once

#define IDD_SETTINGS 100
#define IDC_SERVER 101
#define IDC_HOSTNAME 102
#define IDC_USERNAME 103
#define IDC_PASSWORD 104
#define IDC_CHECKIPURL 105
#define IDC_INTERVAL 106

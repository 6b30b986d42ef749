// Resource and control numbers shared by client.rc and the code.
#pragma once

#define IDD_SETTINGS 100
#define IDC_SERVER 101
#define IDC_HOSTNAME 102
#define IDC_USERNAME 103
#define IDC_PASSWORD 104
#define IDC_CHECKIPURL 105
#define IDC_INTERVAL 106
#define IDC_PROVIDER 107
#define IDC_SERVERHINT 108
#define IDC_USERHINT 109
#define IDC_REFRESHDAYS 110
#define IDC_PROXY 111
#define IDC_IPV4 112
#define IDC_IPV6 113
#define IDC_IPV6CHECKURL 114

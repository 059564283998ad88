#pragma once

// Registers the account library's screens that the foundation opens: the WeChat sign-in root, the phone
// binding and the two project pickers. The personal centre registers itself (centre/CentreScreens.h).
void registerAccountScreens();

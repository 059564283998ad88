#pragma once

// The resident hears once a run that the phone's storage is full: the first time a kept file (the settings, the
// sign-in's ticket, the cart database) cannot be written for lack of room, an alert says what will not be kept and
// what to do. A run lasts from the app's launch while its home stays the same.
class FullStorageNotice {
public:
    static constexpr const char* kTitle = "提示";
    static constexpr const char* kMessage
        = "手机存储空间已满，登录状态、设置和购物车的更改暂时无法保存，退出应用后将会丢失。请清理手机存储空间";

    // A run begins at the app's launch.
    static void startRun();
    // From any thread; the alert is shown on the main loop. Whether this call tells it: false once it was told in
    // this run.
    static bool tell();
};

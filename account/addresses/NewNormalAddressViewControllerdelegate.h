#pragma once

// Whoever opened the contact address editor. The editor reports nothing through it: the address book
// reloads its list when the editor has gone back.
class NewNormalAddressViewControllerdelegate {
public:
    virtual ~NewNormalAddressViewControllerdelegate() = default;
};

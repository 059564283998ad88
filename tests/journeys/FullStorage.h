#pragma once

#include "app/DBOperation.h"
#include "app/FullStorageNotice.h"
#include "platform/ui/AlertView.h"
#include "tests/app/StorageFaults.h"
#include "tests/support/SmallDisk.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace journeytest {

// The phone's storage under the local store (the cart and kept-orders database) fills up while the app runs: a real
// small file system (tmpfs) mounted over the store's folder and filled as dd would, where the test may mount one, or
// else SQLite's own writes failing as on a full disk. The store's connection is opened again over it, and again
// once the space is freed and when it ends.
class FullStorage {
public:
    enum class Disk { WriteFaults, SmallTmpfs };

    // Null, with the reason, where a small file system cannot be mounted.
    static std::unique_ptr<FullStorage> fill(Disk disk, std::string& why)
    {
        DBOperation::Instance().close();
        std::unique_ptr<FullStorage> storage(new FullStorage);
        if (disk == Disk::SmallTmpfs) {
            storage->m_disk = testsupport::SmallDisk::mount(DBOperation::databasePath().parent_path(), 4 << 20, why);
            if (!storage->m_disk)
                return nullptr;
            storage->m_disk->fill();
        } else {
            storage->m_faults
                = std::make_unique<StorageFaults>(DBOperation::databasePath(), StorageFaults::Fault::DiskFull);
        }
        return storage;
    }

    // The first write of the app's run that fails for lack of room brings the alert of a full storage, alone; the
    // resident answers it.
    static void expectTold()
    {
        std::vector<std::string> told;
        for (auto& alert : ui::AlertView::visibleAlerts()) {
            told.push_back(alert->message());
            alert->dismissWithClickedButtonIndex(0, false);
        }
        EXPECT_EQ(told, std::vector<std::string> { FullStorageNotice::kMessage });
    }

    // Space is freed; the store's next change takes it.
    void free()
    {
        if (m_disk)
            m_disk->free();
        if (m_faults)
            m_faults->setFault(StorageFaults::Fault::None);
    }

    ~FullStorage()
    {
        free();
        DBOperation::Instance().close();
    }
    FullStorage(const FullStorage&) = delete;
    FullStorage& operator=(const FullStorage&) = delete;

private:
    FullStorage() = default;

    std::unique_ptr<testsupport::SmallDisk> m_disk;
    std::unique_ptr<StorageFaults> m_faults;
};

}

#pragma once

#include "app/Record.h"

#include <optional>
#include <string>
#include <vector>

// What the project picker reads of a "sortProjectList" reply. Elements are found by name wherever they
// stand in the document, in document order. The XML is read under the request road's rules: no entity
// substitution, no DTD, no network; a record maps each child's name to its text, the first child of a
// name counting. Text that is not XML (or declares a document type) reads as an empty reply that is no document.
struct QCPProjectListReply {
    struct Group {
        // The text of the group's first cityName child, absent without one.
        std::optional<std::string> cityName;
        // One record per sameCityNameProject inside the group's first sameCityNameProjects child;
        // absent when the group has no such child.
        std::optional<RecordList> projects;
    };

    std::vector<Group> groups;
    // The text of the first isLocation element.
    std::optional<std::string> isLocation;
    // The nearby projects: within each projectBeansByDistance element the i-th distance, projectId and
    // projectName children form one record, in order; a surplus of one of them is left out.
    RecordList nearby;
    // Whether the text was an XML document at all; without one the reply says nothing.
    bool isDocument { false };

    static QCPProjectListReply parse(const std::optional<std::string>& text);
};

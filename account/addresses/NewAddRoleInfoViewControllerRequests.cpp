/*
 * Loads the house register one level at a time: buildings of the project, units of a building,
 * floors of a unit, rooms of a floor. Each get* method clears its list and choice. If a parent id
 * is missing it applies an empty list; otherwise it posts a request that captures the picker
 * session and the current choices. A reply changes the page only while isCurrent still holds.
 * Applying a list chooses its first item. Buildings and floors then start the next step, so
 * getBuildingData leads on to units and getFloorData leads on to rooms. Empty replies at both
 * levels of one picker close it with the unsupported alert.
 */
#include "account/addresses/NewAddRoleInfoViewController.h"

#include "app/Common.h"

namespace {

const char* const kModule = "rest/crmServiceInfo";
const char* const kItems = "houseInfoBeans/houseInfo";
const char* const kPerSize = "8000";

// A missing choice or key gives an empty id, which stops the step from sending its request.
std::string idOf(const NewAddRoleInfoViewController::Choice& choice, const char* key)
{
    if (!choice)
        return {};
    auto found = choice->find(key);
    return found == choice->end() ? std::string() : found->second;
}

// An empty list gives an empty Record, so the choice is set but carries no ids.
Record firstOf(const RecordList& items) { return items.empty() ? Record {} : items.front(); }

// A reply that came and held nothing; a list never loaded, or dropped after a failure, is not one.
bool isEmptyReply(const NewAddRoleInfoViewController::ItemList& list) { return list && list->empty(); }

}

NewAddRoleInfoViewController::ShownHouse NewAddRoleInfoViewController::currentParents() const
{
    // A snapshot of all four choices taken when the request is sent. isCurrent compares only the
    // choices above the request's step.
    return { m_selectBuildDic, m_selectUnitDic, m_selectFloorDic, m_selectRoomDic };
}

bool NewAddRoleInfoViewController::isCurrent(uint64_t session, Step step, const ShownHouse& parents) const
{
    // For example, a floor request sent for building B and unit U is dropped if the resident picks
    // another unit, or closes the picker, before it returns.
    if (session != m_pickerSession || !isPickerShowing())
        return false;
    switch (step) {
    case Step::Building:
        // Buildings depend only on the project, which the session already covers.
        return true;
    case Step::Unit:
        return parents.build == m_selectBuildDic;
    case Step::Floor:
        return parents.build == m_selectBuildDic && parents.unit == m_selectUnitDic;
    case Step::Room:
        return parents.build == m_selectBuildDic && parents.unit == m_selectUnitDic && parents.floor == m_selectFloorDic;
    }
    return false;
}

void NewAddRoleInfoViewController::getBuildingData()
{
    // The building column shows a single "全部" row while loading.
    m_buildList.reset();
    if (isPickerShowing())
        m_pickerView->reloadComponent(0);
    // With no model or no project id the id is empty, and no request is sent.
    auto projectId = m_neighBorHoodModel ? m_neighBorHoodModel->projectId().value_or("") : std::string();
    // Replaces the building list, drops all lower lists, chooses the first building and fetches
    // its units at once. The reload and first-row selection happen only while the picker shows.
    auto applyBuildings = [](NewAddRoleInfoViewController& page, RecordList items) {
        page.m_buildList = std::move(items);
        page.m_unitList.reset();
        page.m_floorList.reset();
        page.m_roomList.reset();
        page.m_selectBuildDic = firstOf(*page.m_buildList);
        page.getUnitData();
        if (!page.isPickerShowing())
            return;
        page.m_pickerView->reloadAllComponents();
        page.m_pickerView->selectRow(0, 0);
    };
    // Without its parent's id a step would ask for the children of nothing: it is not sent.
    if (projectId.empty()) {
        // Traced: an empty project applies an empty building list. getUnitData then finds no
        // building id and applies no units. With both lists empty replies and the picker showing,
        // the unsupported alert appears.
        applyBuildings(*this, {});
        return;
    }
    auto page = self();
    // The session and choices are taken when the request is sent, for isCurrent to check later.
    auto session = m_pickerSession;
    auto parents = currentParents();
    getArrayFromServer(
        kModule, "getHouserBuildingByParam", std::string("POST"),
        { { "projectId", projectId }, { "perSize", kPerSize } }, kItems,
        [page, session, parents, applyBuildings](RecordList items) {
            if (page->isCurrent(session, Step::Building, parents))
                applyBuildings(*page, std::move(items));
        },
        RequestFailure::said([page, session, parents](const RequestError& error) {
            // A later step's request says its own outcome.
            if (!page->isCurrent(session, Step::Building, parents))
                return;
            // The picker's column stays empty: the resident is told why, never left with a place without homes.
            Common::showBottomToast(failureText(error));
            // After a failure the building list stays unloaded rather than empty, so the later
            // steps never raise the unsupported alert for it.
            page->m_selectBuildDic = Record {};
            page->m_pickerView->reloadAllComponents();
        }));
}

void NewAddRoleInfoViewController::getUnitData()
{
    m_unitList.reset();
    // Until the units come, no unit of the building before stands for this one.
    m_selectUnitDic = Record {};
    if (isPickerShowing())
        m_pickerView->reloadComponent(1);
    auto projectId = m_neighBorHoodModel ? m_neighBorHoodModel->projectId().value_or("") : std::string();
    auto buildingId = idOf(m_selectBuildDic, "convertBuildingId");
    // With no project or no building id, no request is sent and the unit list becomes empty.
    if (projectId.empty() || buildingId.empty()) {
        applyUnits({});
        return;
    }
    auto page = self();
    auto session = m_pickerSession;
    auto parents = currentParents();
    getArrayFromServer(
        kModule, "getHouserCellByParam", std::string("POST"),
        { { "projectId", projectId }, { "buildingId", buildingId }, { "perSize", kPerSize } }, kItems,
        [page, session, parents](RecordList items) {
            if (page->isCurrent(session, Step::Unit, parents))
                page->applyUnits(std::move(items));
        },
        RequestFailure::said([page, session, parents](const RequestError& error) {
            // A later step's request says its own outcome.
            if (!page->isCurrent(session, Step::Unit, parents))
                return;
            // The picker's column stays empty: the resident is told why, never left with a place without homes.
            Common::showBottomToast(failureText(error));
            page->m_selectUnitDic = Record {};
            page->m_pickerView->reloadComponent(1);
        }));
}

void NewAddRoleInfoViewController::applyUnits(RecordList units)
{
    m_unitList = std::move(units);
    m_floorList.reset();
    m_roomList.reset();
    // An empty reply leaves an empty Record as the choice, so a floor request built from it would
    // send nothing.
    m_selectUnitDic = firstOf(*m_unitList);
    if (isPickerShowing()) {
        m_pickerView->reloadComponent(1);
        m_pickerView->selectRow(0, 1);
    }
    // The alert appears only when the buildings and the units both came back empty. A project with
    // buildings whose first building has no units just shows "全部".
    if (isEmptyReply(m_unitList) && isEmptyReply(m_buildList) && isPickerShowing())
        showUnsupportedAlert();
}

void NewAddRoleInfoViewController::getFloorData()
{
    // Floor and room are both cleared, since a room belongs to the floor it was chosen under.
    m_floorList.reset();
    m_selectFloorDic = Record {};
    m_selectRoomDic = Record {};
    if (isPickerShowing())
        m_pickerView->reloadComponent(0);
    auto projectId = m_neighBorHoodModel ? m_neighBorHoodModel->projectId().value_or("") : std::string();
    auto buildingId = idOf(m_selectBuildDic, "convertBuildingId");
    auto cellId = idOf(m_selectUnitDic, "convertCellId");
    auto applyFloors = [](NewAddRoleInfoViewController& page, RecordList items) {
        page.m_floorList = std::move(items);
        page.m_roomList.reset();
        page.m_selectFloorDic = firstOf(*page.m_floorList);
        page.getRoomData();
        if (!page.isPickerShowing())
            return;
        page.m_pickerView->reloadAllComponents();
        page.m_pickerView->selectRow(0, 0);
    };
    // Any missing parent id means no request is sent; an empty floor list follows, then an empty
    // room list.
    if (projectId.empty() || buildingId.empty() || cellId.empty()) {
        applyFloors(*this, {});
        return;
    }
    auto page = self();
    auto session = m_pickerSession;
    auto parents = currentParents();
    getArrayFromServer(
        kModule, "getHouserFloorByParam", std::string("POST"),
        { { "projectId", projectId }, { "buildingId", buildingId }, { "cellId", cellId }, { "perSize", kPerSize } },
        kItems,
        [page, session, parents, applyFloors](RecordList items) {
            if (page->isCurrent(session, Step::Floor, parents))
                applyFloors(*page, std::move(items));
        },
        RequestFailure::said([page, session, parents](const RequestError& error) {
            // A later step's request says its own outcome.
            if (!page->isCurrent(session, Step::Floor, parents))
                return;
            // The picker's column stays empty: the resident is told why, never left with a place without homes.
            Common::showBottomToast(failureText(error));
            // The floor list stays unloaded after a failure, so no unsupported alert comes from
            // it.
            page->m_selectFloorDic = Record {};
            page->m_pickerView->reloadAllComponents();
        }));
}

void NewAddRoleInfoViewController::getRoomData()
{
    m_roomList.reset();
    m_selectRoomDic = Record {};
    if (isPickerShowing())
        m_pickerView->reloadComponent(1);
    auto projectId = m_neighBorHoodModel ? m_neighBorHoodModel->projectId().value_or("") : std::string();
    auto buildingId = idOf(m_selectBuildDic, "convertBuildingId");
    auto cellId = idOf(m_selectUnitDic, "convertCellId");
    auto floorId = idOf(m_selectFloorDic, "convertFloorId");
    // Any missing id means no request is sent; an empty room list is applied.
    if (projectId.empty() || buildingId.empty() || cellId.empty() || floorId.empty()) {
        applyRooms({});
        return;
    }
    auto page = self();
    auto session = m_pickerSession;
    auto parents = currentParents();
    getArrayFromServer(
        kModule, "getHouserRoomByParam", std::string("POST"),
        { { "projectId", projectId }, { "buildingId", buildingId }, { "cellId", cellId }, { "floorId", floorId },
            { "perSize", kPerSize } },
        kItems,
        [page, session, parents](RecordList items) {
            if (page->isCurrent(session, Step::Room, parents))
                page->applyRooms(std::move(items));
        },
        RequestFailure::said([page, session, parents](const RequestError& error) {
            // A later step's request says its own outcome.
            if (!page->isCurrent(session, Step::Room, parents))
                return;
            // The picker's column stays empty: the resident is told why, never left with a place without homes.
            Common::showBottomToast(failureText(error));
            page->m_selectRoomDic = Record {};
            page->m_pickerView->reloadComponent(1);
        }));
}

void NewAddRoleInfoViewController::applyRooms(RecordList rooms)
{
    m_roomList = std::move(rooms);
    m_selectRoomDic = firstOf(*m_roomList);
    if (isPickerShowing()) {
        m_pickerView->reloadComponent(1);
        m_pickerView->selectRow(0, 1);
    }
    // The alert appears only when the floors and the rooms both came back empty.
    if (isEmptyReply(m_roomList) && isEmptyReply(m_floorList) && isPickerShowing())
        showUnsupportedAlert();
}

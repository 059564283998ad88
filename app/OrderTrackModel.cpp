/*
 * Reads a tracking step from a server record and measures its description text.
 */
#include "app/OrderTrackModel.h"

#include "app/Common.h"
#include "platform/ui/Font.h"
#include "platform/ui/Window.h"

#include <limits>

void OrderTrackModel::initWithDictionary(const Record& record)
{
    BaseModel::initWithDictionary(record);
    trackDesc = valueFor(record, "trackDesc");
    submitDate = valueFor(record, "submitDate");
    // A record without "submitDate" takes its date from "updateTime".
    if (!submitDate)
        submitDate = valueFor(record, "updateTime");
}

double OrderTrackModel::descriptionHeight(const std::string& trackDesc)
{
    double width = ui::Window::screenSize().width - 20;
    // The height is unbounded, so the text is measured at full length in the screen width less 20
    // points.
    return Common::labelDemandHeightWithText(
        trackDesc, ui::Font::systemFont(15), ui::Size { width, std::numeric_limits<double>::max() });
}

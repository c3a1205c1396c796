/*
 * Decides whether an order request carries the shareholder from the task's params[4] or leaves the
 * caller to look it up.
 */
#include "requests/order_fields.h"

#include "ZqxTextFields.h"

namespace zqx {

bool TakeShareholderOverride(const TaskInfo& task, ShareholderFields* fields) {
    std::memset(fields, 0, sizeof(*fields));
    if (task.params[4][0] == '\0') return false;
    CopyUntil(fields->shareholder, task.params[4], sizeof(fields->shareholder), '\0');
    return true;
}

}  // namespace zqx

// The device tree: model nodes with their device nodes; a mouse press
// selects, a double click reads the device once. A search clears it and
// adds each detector it finds.

#include "app/TFormMain.h"

#include "device/Device.h"
#include "device/Tables.h"

namespace zor {

void TFormMain::DevTreeMouseDown(MouseButton button, forms::TreeNode* node)
{
    if (!node || !DevTree.contains(node))
        return;
    ClickNode_ = node;
    if (node->level() == 0)
        return;
    if (node != SelNode_)
        currentOutput_.Leaving();
    SelectNode(node);
    if (button == MouseButton::Right)
        windows_.PopupMenuLora();
}

void TFormMain::DevTreeDblClick()
{
    if (search_.Finding())
        search_.ActStopExecute();
    if (!SelNode_ || SelNode_->level() != 1 || SelNode_ != ClickNode_ || RefuseWhileWriting() || !LinkReady())
        return;
    CaptionSelected();
    ReadGas(SelAddr());
}

void TFormMain::SearchStarts()
{
    Panel.DevPanel.setEnabled(false);
    RemoveAllDevices();
    line_.ForgetDrops();
    Panel.ActZero.setEnabled(false);
    Panel.ActCalb.setEnabled(false);
    Panel.ActInit.setEnabled(false);
}

void TFormMain::RemoveAllDevices()
{
    DevTree.clear();
    SelectNode(nullptr);
    ClickNode_ = nullptr;
    settingsWrite_.ForgetAll();
    ModelNode_.fill(nullptr);
    DevList_.freeAll();
    overview_.Sync();
}

void TFormMain::AddDevice(uint8_t address, int32_t serial)
{
    const auto model = ClassifyModel(serial);
    if (!model)
        return;
    // An answer from address 0 or above 247 cannot be a detector's.
    TDevice* device = DevList_.create(address, *model, serial);
    if (!device)
        return;
    device->Link = LinkCount_;
    overview_.Sync();
    forms::TreeNode*& modelNode = ModelNode_[static_cast<size_t>(*model)];
    if (!modelNode)
        modelNode = DevTree.add(nullptr, std::string(ModelNames[static_cast<size_t>(*model)]), *model + 1);
    forms::TreeNode* node = DevTree.add(modelNode, work::NodeText(address, serial), 0);
    DevTree.expandAll();
    DevTree.setOverlayIndex(node, address);
    // A detector due for calibration or a function test says so on its node
    // and once in the log.
    const std::string due = journal_.CalibrationHint(serial);
    if (!due.empty()) {
        DevTree.setHint(node, due);
        Log.Add("Прибор " + work::NodeText(address, serial) + ": " + due);
    }
}

void TFormMain::OverviewRowDblClick(uint8_t address)
{
    for (forms::TreeNode* node : DevTree.allNodes()) {
        if (node->level() == 1 && node->overlayIndex() == address) {
            DevTreeMouseDown(MouseButton::Left, node);
            DevTreeDblClick();
            return;
        }
    }
}

void TFormMain::RemoveDevice(uint8_t address, forms::TreeNode* node)
{
    TDevice* dev = DevList_.at(address);
    if (!dev)
        return;
    // A number below the first range counts as a "ZOR-10".
    const auto model = dev->Serial < 6000000 ? std::optional<int32_t>(ModelZor10) : ClassifyModel(dev->Serial);
    if (!model || !ModelNode_[static_cast<size_t>(*model)])
        return;
    forms::TreeNode* modelNode = ModelNode_[static_cast<size_t>(*model)];
    DevList_.remove(address);
    overview_.Sync();
    if (node == SelNode_) {
        Panel.DevPanel.setVisible(false);
        SelectNode(nullptr);
    }
    if (node == ClickNode_)
        ClickNode_ = nullptr;
    settingsWrite_.Forget(node);
    DevTree.remove(node);
    if (modelNode->children().empty()) {
        DevTree.remove(modelNode);
        ModelNode_[static_cast<size_t>(*model)] = nullptr;
    }
}

} // namespace zor

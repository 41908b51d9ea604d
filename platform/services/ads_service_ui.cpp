#include "platform/services/ads_service_ui.h"

#include "platform/core/world.h"
#include "platform/ui/button.h"
#include "platform/ui/canvas.h"
#include "platform/ui/image.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/text.h"

namespace pd::service_detail {
namespace {

void place(GameObject& g, const UiBox& box) {
    auto* rt = g.addComponent<RectTransform>();
    rt->anchorMin = box.anchorMin;
    rt->anchorMax = box.anchorMax;
    rt->sizeDelta = box.size;
    rt->anchoredPosition = box.position;
}

}  // namespace

GameObject& makeScreenRoot(const std::string& name, int sortingOrder) {
    GameObject* root = GameObject::create(name);
    auto* canvas = root->addComponent<Canvas>();
    canvas->sortingOrder = sortingOrder;
    place(*root, UiBox::fill());
    World::current().dontDestroyOnLoad(*root);
    return *root;
}

GameObject& addImage(GameObject& parent, const std::string& name, const UiBox& box, Color color) {
    GameObject* g = GameObject::create(name, &parent.transform());
    place(*g, box);
    g->addComponent<Image>()->color = color;
    return *g;
}

Text& addText(GameObject& parent, const std::string& name, const UiBox& box, const std::string& text, int fontSize) {
    GameObject* g = GameObject::create(name, &parent.transform());
    place(*g, box);
    auto* label = g->addComponent<Text>();
    label->setText(text);
    label->fontSize = fontSize;
    label->alignment = TextAnchor::MiddleCenter;
    return *label;
}

Button& addButton(GameObject& parent, const std::string& name, const UiBox& box, const std::string& label,
                  std::function<void()> onClick) {
    GameObject& g = addImage(parent, name, box, Color(0.2f, 0.2f, 0.2f, 0.9f));
    g.getComponent<Image>()->sprite = "rounded";
    addText(g, "Label", UiBox::fill(), label, 24);
    auto* button = g.addComponent<Button>();
    button->onClick.addListener(std::move(onClick));
    return *button;
}

}  // namespace pd::service_detail

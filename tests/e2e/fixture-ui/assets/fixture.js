// Stands in for the interface when ui/ is absent: shows that the bridge is there and, like the
// interface, asks the core for something at once.
const root = document.getElementById("root");
const bridge = window.__KORVESTA__;
root.dataset.bridge = bridge ? "present" : "absent";
root.textContent = "Korvesta fixture page — bridge " + root.dataset.bridge;
if (bridge) {
  bridge.invoke("get_app_info", {}).catch(() => {});
}

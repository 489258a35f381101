// Stands in for the interface when ui/ is absent: shows that the bridge is there and, like the
// interface, asks the core for something at once (the benchmark reads when that was answered).
const root = document.getElementById("root");
const bridge = window.__KORVESTA__;
root.dataset.bridge = bridge ? "present" : "absent";
root.textContent = "Korvesta fixture page — bridge " + root.dataset.bridge;
if (bridge) {
  const answered = () => { window.__korvestaFirstAnswerAt = performance.timeOrigin + performance.now(); };
  bridge.invoke("get_app_info", {}).then(answered, answered);
}

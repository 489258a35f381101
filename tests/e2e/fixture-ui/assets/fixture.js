// Stands in for the interface when ui/ is absent: shows that the bridge is there.
const root = document.getElementById("root");
root.dataset.bridge = window.__KORVESTA__ ? "present" : "absent";
root.textContent = "Korvesta fixture page — bridge " + root.dataset.bridge;

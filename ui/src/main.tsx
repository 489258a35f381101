import { requestStartupAnswersEarly } from "./store/startup";

// The start-up calls go out before React and the interface are fetched and parsed, so the
// core answers while the page loads; the interface is a chunk of its own.
requestStartupAnswersEarly();
void import("./mount").then(({ mount }) => mount(document.getElementById("root")!));

// Entry of the application page.
const app = document.getElementById('app');
app.innerHTML = '<h1 style="font-weight:800;padding:40px">Quarn Fit</h1>';

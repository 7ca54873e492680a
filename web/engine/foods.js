// Built-in food database and the lookup that puts the user's own foods first.
import { S } from '../model/state.js';

// Values per 100 g; `pl`/`pg` name and weigh one typical portion.
const row = (n, c, k, p, kh, f, pl, pg) => Object.freeze({ n, c, k, p, kh, f, pl, pg });

const BROT = 'Brot & Getreide';
const MILCH = 'Milch & Ei';
const FLEISCH = 'Fleisch & Fisch';
const GEMUESE = 'Gemüse & Hülsenfrüchte';
const OBST = 'Obst';
const NUESSE = 'Nüsse & Öle';
const SNACKS = 'Snacks & Süßes';
const GETRAENKE = 'Getränke';
const GERICHTE = 'Gerichte';

export const FOODS = Object.freeze([
  row('Vollkornbrot', BROT, 220, 7, 40, 1.5, 'Scheibe', 50),
  row('Toastbrot', BROT, 265, 8, 48, 4, 'Scheibe', 25),
  row('Brötchen (Weizen)', BROT, 270, 9, 52, 2, 'Stück', 55),
  row('Vollkornbrötchen', BROT, 245, 9, 44, 3, 'Stück', 60),
  row('Knäckebrot', BROT, 330, 10, 62, 2, 'Scheibe', 10),
  row('Bagel', BROT, 260, 10, 50, 1.5, 'Stück', 90),
  row('Croissant', BROT, 406, 8, 45, 21, 'Stück', 60),
  row('Wrap / Tortilla', BROT, 310, 8.5, 52, 7.5, 'Stück', 60),
  row('Reiswaffel', BROT, 385, 8, 81, 3, 'Stück', 8),
  row('Haferflocken', BROT, 370, 13.5, 59, 7, 'Portion', 50),
  row('Müsli (ohne Zucker)', BROT, 360, 10, 60, 7, 'Portion', 50),
  row('Cornflakes', BROT, 375, 7.5, 84, 0.9, 'Schüssel', 30),
  row('Reis (gekocht)', BROT, 130, 2.7, 28, 0.3, 'Portion', 180),
  row('Reis (roh)', BROT, 350, 7, 78, 0.6, 'Portion', 60),
  row('Nudeln (gekocht)', BROT, 150, 5.5, 30, 0.9, 'Portion', 200),
  row('Nudeln (roh)', BROT, 355, 12.5, 71, 1.5, 'Portion', 80),
  row('Vollkornnudeln (gekocht)', BROT, 140, 6, 27, 1.2, 'Portion', 200),
  row('Kartoffeln (gekocht)', BROT, 75, 2, 16, 0.1, 'Portion', 200),
  row('Süßkartoffel (gekocht)', BROT, 85, 1.6, 19, 0.1, 'Portion', 200),
  row('Pommes frites', BROT, 290, 3.4, 36, 15, 'Portion', 150),
  row('Couscous (gekocht)', BROT, 112, 3.8, 23, 0.2, 'Portion', 150),
  row('Quinoa (gekocht)', BROT, 120, 4.4, 21, 1.9, 'Portion', 150),

  row('Milch 1,5 %', MILCH, 47, 3.4, 4.8, 1.5, 'Glas', 200),
  row('Milch 3,5 %', MILCH, 64, 3.3, 4.8, 3.5, 'Glas', 200),
  row('Hafermilch', MILCH, 46, 0.5, 6.7, 1.5, 'Glas', 200),
  row('Joghurt natur 1,5 %', MILCH, 49, 4, 5, 1.5, 'Becher', 150),
  row('Griechischer Joghurt 10 %', MILCH, 122, 4, 4, 10, 'Becher', 150),
  row('Skyr', MILCH, 63, 11, 4, 0.2, 'Becher', 150),
  row('Magerquark', MILCH, 67, 12, 4, 0.3, 'Portion', 125),
  row('Hüttenkäse', MILCH, 100, 12.5, 3, 4.3, 'Becher', 200),
  row('Gouda', MILCH, 356, 25, 0, 28, 'Scheibe', 25),
  row('Mozzarella', MILCH, 255, 18, 1, 20, 'Kugel', 125),
  row('Feta', MILCH, 265, 17, 0.5, 21, 'Portion', 50),
  row('Parmesan', MILCH, 400, 35, 0, 29, 'Esslöffel', 10),
  row('Frischkäse (Doppelrahm)', MILCH, 250, 5.5, 3, 24, 'Portion', 30),
  row('Butter', MILCH, 740, 0.7, 0.6, 83, 'Portion', 10),
  row('Sahne 30 %', MILCH, 290, 2.4, 3.2, 30, 'Schuss', 30),
  row('Ei', MILCH, 155, 13, 1, 11, 'Stück', 60),
  row('Eiklar', MILCH, 48, 11, 0.7, 0.2, 'Stück', 35),
  row('Rührei (mit Butter)', MILCH, 190, 12.5, 1, 15, 'Portion', 120),
  row('Proteinpulver (Whey)', MILCH, 380, 78, 6, 5, 'Messlöffel', 30),

  row('Hähnchenbrust (roh)', FLEISCH, 105, 23, 0, 1.2, 'Stück', 150),
  row('Putenbrust (roh)', FLEISCH, 105, 24, 0, 1, 'Stück', 150),
  row('Rinderhack (roh)', FLEISCH, 225, 20, 0, 16, 'Portion', 125),
  row('Gemischtes Hack (roh)', FLEISCH, 260, 18, 0, 21, 'Portion', 125),
  row('Rindersteak (roh)', FLEISCH, 140, 22, 0, 5.5, 'Stück', 200),
  row('Schweineschnitzel (roh)', FLEISCH, 110, 22, 0, 2, 'Stück', 150),
  row('Kochschinken', FLEISCH, 125, 20, 1, 4.5, 'Scheibe', 20),
  row('Salami', FLEISCH, 380, 20, 1, 33, 'Scheibe', 10),
  row('Bratwurst', FLEISCH, 300, 13, 1, 27, 'Stück', 100),
  row('Lachs (roh)', FLEISCH, 200, 20, 0, 13.5, 'Filet', 125),
  row('Thunfisch (Dose, Wasser)', FLEISCH, 110, 25, 0, 1, 'Dose', 140),
  row('Kabeljau (roh)', FLEISCH, 75, 17, 0, 0.6, 'Filet', 150),
  row('Garnelen', FLEISCH, 80, 18, 0, 1, 'Portion', 100),

  row('Brokkoli', GEMUESE, 34, 3.8, 2.7, 0.4, 'Portion', 200),
  row('Tomate', GEMUESE, 18, 1, 2.6, 0.2, 'Stück', 80),
  row('Gurke', GEMUESE, 12, 0.6, 1.8, 0.1, 'halbe', 200),
  row('Paprika', GEMUESE, 30, 1, 5, 0.3, 'Stück', 150),
  row('Karotte', GEMUESE, 36, 0.9, 7, 0.2, 'Stück', 80),
  row('Blattsalat', GEMUESE, 14, 0.9, 2, 0.2, 'Schale', 100),
  row('Spinat', GEMUESE, 23, 2.9, 1.4, 0.4, 'Portion', 150),
  row('Zucchini', GEMUESE, 20, 1.6, 2.2, 0.4, 'Stück', 250),
  row('Champignons', GEMUESE, 22, 3, 0.6, 0.3, 'Portion', 100),
  row('Zwiebel', GEMUESE, 40, 1.2, 8, 0.1, 'Stück', 80),
  row('Blumenkohl', GEMUESE, 25, 2, 3, 0.3, 'Portion', 200),
  row('Grüne Bohnen', GEMUESE, 32, 2, 5, 0.2, 'Portion', 150),
  row('Erbsen (TK)', GEMUESE, 80, 5.5, 11, 0.5, 'Portion', 150),
  row('Mais (Dose)', GEMUESE, 85, 2.8, 15, 1.3, 'Portion', 100),
  row('Avocado', GEMUESE, 160, 2, 1.9, 15, 'Stück', 150),
  row('Kidneybohnen (Dose)', GEMUESE, 95, 7, 14, 0.5, 'Portion', 125),
  row('Kichererbsen (Dose)', GEMUESE, 120, 7, 16, 2.5, 'Portion', 125),
  row('Linsen (gekocht)', GEMUESE, 115, 9, 17, 0.4, 'Portion', 150),
  row('Hummus', GEMUESE, 250, 7, 14, 18, 'Esslöffel', 20),

  row('Apfel', OBST, 54, 0.3, 12, 0.4, 'Stück', 150),
  row('Banane', OBST, 93, 1.2, 20, 0.2, 'Stück', 120),
  row('Orange', OBST, 47, 1, 9, 0.2, 'Stück', 150),
  row('Birne', OBST, 57, 0.4, 12.5, 0.3, 'Stück', 160),
  row('Kiwi', OBST, 61, 1.1, 12, 0.5, 'Stück', 75),
  row('Erdbeeren', OBST, 32, 0.7, 5.5, 0.4, 'Schale', 150),
  row('Blaubeeren', OBST, 42, 0.6, 7.5, 0.6, 'Schale', 125),
  row('Weintrauben', OBST, 70, 0.7, 16, 0.2, 'Schale', 125),
  row('Mango', OBST, 60, 0.8, 13, 0.4, 'halbe', 150),
  row('Ananas', OBST, 50, 0.5, 12, 0.1, 'Scheibe', 80),
  row('Wassermelone', OBST, 30, 0.6, 7.5, 0.2, 'Scheibe', 200),
  row('Datteln (getrocknet)', OBST, 280, 2.5, 65, 0.4, 'Stück', 8),

  row('Mandeln', NUESSE, 600, 21, 6, 52, 'Handvoll', 25),
  row('Walnüsse', NUESSE, 654, 15, 7, 65, 'Handvoll', 25),
  row('Cashewkerne', NUESSE, 580, 18, 30, 44, 'Handvoll', 25),
  row('Erdnüsse', NUESSE, 590, 26, 12, 49, 'Handvoll', 25),
  row('Erdnussbutter', NUESSE, 610, 25, 13, 50, 'Esslöffel', 15),
  row('Chiasamen', NUESSE, 486, 17, 42, 31, 'Esslöffel', 15),
  row('Olivenöl', NUESSE, 880, 0, 0, 100, 'Esslöffel', 10),
  row('Rapsöl', NUESSE, 880, 0, 0, 100, 'Esslöffel', 10),

  row('Vollmilchschokolade', SNACKS, 535, 7, 56, 31, 'Reihe', 20),
  row('Zartbitterschokolade 70 %', SNACKS, 570, 9, 34, 43, 'Reihe', 20),
  row('Gummibärchen', SNACKS, 343, 6.9, 77, 0.5, 'Handvoll', 25),
  row('Kartoffelchips', SNACKS, 535, 6, 50, 34, 'Handvoll', 30),
  row('Butterkeks', SNACKS, 440, 7.5, 73, 12, 'Stück', 5),
  row('Proteinriegel', SNACKS, 370, 33, 35, 12, 'Riegel', 45),
  row('Müsliriegel', SNACKS, 420, 6, 65, 14, 'Riegel', 25),
  row('Speiseeis (Vanille)', SNACKS, 200, 3.5, 24, 10, 'Kugel', 60),
  row('Rührkuchen', SNACKS, 400, 6, 50, 19, 'Stück', 70),
  row('Nuss-Nougat-Creme', SNACKS, 540, 6, 57, 31, 'Teelöffel', 10),
  row('Honig', SNACKS, 305, 0.4, 76, 0, 'Teelöffel', 10),
  row('Marmelade', SNACKS, 250, 0.3, 60, 0.1, 'Teelöffel', 10),
  row('Zucker', SNACKS, 400, 0, 100, 0, 'Teelöffel', 5),

  row('Wasser', GETRAENKE, 0, 0, 0, 0, 'Flasche', 500),
  row('Kaffee (schwarz)', GETRAENKE, 2, 0.2, 0.3, 0, 'Tasse', 150),
  row('Cappuccino', GETRAENKE, 40, 2.3, 3.3, 2, 'Tasse', 200),
  row('Latte Macchiato', GETRAENKE, 55, 3, 4.2, 3, 'Glas', 300),
  row('Cola', GETRAENKE, 42, 0, 10.6, 0, 'Dose', 330),
  row('Cola Zero', GETRAENKE, 0.3, 0, 0, 0, 'Dose', 330),
  row('Orangensaft', GETRAENKE, 45, 0.7, 9, 0.2, 'Glas', 200),
  row('Apfelschorle', GETRAENKE, 24, 0.1, 5.5, 0, 'Glas', 250),
  row('Energy Drink', GETRAENKE, 45, 0, 11, 0, 'Dose', 250),
  row('Bier (Pils)', GETRAENKE, 42, 0.5, 3, 0, 'Flasche', 500),
  row('Rotwein', GETRAENKE, 70, 0.1, 2.6, 0, 'Glas', 150),

  row('Döner im Brot', GERICHTE, 215, 12, 22, 9, 'Stück', 350),
  row('Dürüm', GERICHTE, 210, 11, 21, 9.5, 'Stück', 400),
  row('Pizza Margherita', GERICHTE, 230, 10, 30, 8, 'Pizza', 350),
  row('Burger (Restaurant)', GERICHTE, 250, 13, 22, 12, 'Stück', 250),
  row('Currywurst', GERICHTE, 220, 9, 9, 16.5, 'Portion', 200),
  row('Spaghetti Bolognese', GERICHTE, 145, 7, 19, 4.5, 'Teller', 400),
  row('Lasagne', GERICHTE, 150, 8, 13, 7.5, 'Portion', 350),
  row('Sushi (Maki)', GERICHTE, 145, 4.5, 28, 1.5, 'Portion', 200),
  row('Falafel', GERICHTE, 330, 13, 31, 18, 'Portion', 120),
  row('Caesar Salad', GERICHTE, 140, 7, 6, 10, 'Schüssel', 300),
  row('Pfannkuchen', GERICHTE, 200, 6.5, 26, 7.5, 'Stück', 100),
]);

// Own foods come first (newest first, as stored), so an own food shadows a
// catalog food of the same name in every lookup by name. The copies carry
// the `mine` mark for the views; the stored records never see it.
export function allFoods() {
  const own = Array.isArray(S.custom) ? S.custom : [];
  return [...own.map((f) => ({ ...f, mine: true })), ...FOODS];
}

export function foodByName(name) {
  return allFoods().find((f) => f.n === name);
}
